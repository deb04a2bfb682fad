#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGB pixels (rows top to bottom, 3 bytes a pixel) as a PNG file; false with a
// reason in error when the file cannot be written.
bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                  std::string& error);
