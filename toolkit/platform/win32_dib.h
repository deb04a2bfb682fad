#pragma once
#include <windows.h>

#include <cstdint>

// A 32-bit DIB section with its rows top down; bits receives its pixels (blue in the low
// byte). Null (bits null) when it cannot be made.
inline HBITMAP createTopDownDib(HDC dc, int width, int height, uint32_t*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap && !pixels) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    bits = bitmap ? static_cast<uint32_t*>(pixels) : nullptr;
    return bitmap;
}
