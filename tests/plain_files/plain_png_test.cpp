/*
 * Checks the PNG writer against libpng. Each image size gets a byte pattern, which is written with
 * writePngFile, decoded back as packed RGB and compared byte for byte. A second test expects the
 * writer to refuse a short pixel buffer, a zero width and a path in a missing directory.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/talvir-host/png_file.h"

// The hand-written PNG files against libpng: it reads back every pixel, also of an image
// larger than one stored block.
namespace {

TEST(PlainPng, LibpngReadsWhatWeWrite) {
    struct SSize {
        int width;
        int height;
    };
    // 851 x 311 has 793,983 RGB bytes, the largest case.
    for (const SSize size : {SSize{1, 1}, SSize{7, 3}, SSize{851, 311}}) {
        std::vector<uint8_t> rgb(size_t(size.width) * size_t(size.height) * 3);
        for (size_t i = 0; i < rgb.size(); ++i) {
            // The byte pattern i·7 + i/3, truncated to 8 bits, makes each channel and pixel
            // differ. For example, byte 3 is 21 + 1 = 22.
            rgb[i] = uint8_t(i * 7 + i / 3);
        }
        const std::string path = std::string(::testing::TempDir()) + "talvir_plain.png";
        std::string error;
        ASSERT_TRUE(writePngFile(path, size.width, size.height, rgb, error)) << error;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
        EXPECT_EQ(int(image.width), size.width);
        EXPECT_EQ(int(image.height), size.height);
        // Setting the format after begin_read has libpng convert to packed 3-byte pixels, so
        // PNG_IMAGE_SIZE gives width × height × 3, the size of rgb.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows follow each other with no padding.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr))
            << image.message;
        EXPECT_EQ(read, rgb) << size.width << " x " << size.height;
        std::remove(path.c_str());
    }
}

TEST(PlainPng, RefusesMissingPixelsAndUnwritablePaths) {
    std::string error;
    // A 2 x 2 image needs 12 bytes, one more than given.
    EXPECT_FALSE(writePngFile("unused.png", 2, 2, std::vector<uint8_t>(11), error));
    EXPECT_FALSE(writePngFile("unused.png", 0, 2, {}, error));
    EXPECT_FALSE(writePngFile("/nonexistent/folder/x.png", 1, 1, {1, 2, 3}, error));
    // Only the last refusal's error text is checked.
    EXPECT_FALSE(error.empty());
}

} // namespace
