// A PNG file read one row at a time, each row as 8-bit RGBA, so that an image kept smaller than
// its file (see the texture cache's note on levels) is never held whole. The art's large panels
// would otherwise pass through memory at full size, twice over with the decoder's own buffer,
// just as a stage starts.
//
// Interlaced files cannot be read in row order; Open refuses them and the caller reads them
// whole. libpng reports errors by a long jump; it never crosses a frame of this code that owns
// anything.
#pragma once

#include "engine/core/Result.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Backends::detail {

class PngRows {
public:
    // Fails when the file cannot be opened, is no PNG, is interlaced or has a broken header.
    static Engine::Result<std::unique_ptr<PngRows>> Open(const std::string& file);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // The next row into `rgba` (GetWidth() * 4 bytes). False, with GetError() set, when the file
    // is damaged or ends early; no row follows then.
    bool Next(unsigned char* rgba);
    const std::string& GetError() const { return error; }

private:
    struct Reader;
    explicit PngRows(std::unique_ptr<Reader> reader);

    std::unique_ptr<Reader> reader;
    int width = 0;
    int height = 0;
    int rowsRead = 0;
    std::string error;
};

} // namespace Backends::detail
