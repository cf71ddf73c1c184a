/*
 * Decodes a PNG file one row at a time into 8-bit RGBA, so the whole image is never held here.
 * Open checks the signature, has libpng read the header and set its conversions, and refuses what
 * would not come out as four bytes a pixel; Next then hands over one row per call, top to bottom.
 * libpng reports failure by a long jump, which ReadHeader and ReadRow turn into a false return,
 * with the message left in the Reader's ErrorText.
 */
#include "backends/gl/detail/PngRows.h"

#include <png.h>

#include <cstring>

namespace Backends::detail {

namespace {

// Past any texture a graphics processor takes; a damaged header asking for more is refused
// before a row is read.
constexpr png_uint_32 MaxSide = 16384;

struct ErrorText {
    char text[256] = "";
};

// Must not return, as libpng requires of an error handler. The message is copied first, cut to 255
// characters if longer, because the jump abandons the frames that may hold it.
void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message ? message : "unknown PNG error");
    png_longjmp(png, 1);
}

// A chunk libpng can read past (a bad text or colour profile chunk) is no reason to lose the image.
void OnWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int interlace = PNG_INTERLACE_NONE;
};

// The functions that set a jump point own nothing a long jump could leak.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file, Header& header) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    // Open has already read the 8 signature bytes, so libpng must start at the first chunk.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, MaxSide, MaxSide);
    png_read_info(png, info);
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colourType, &header.interlace, nullptr,
                 nullptr);
    // Left without conversions, since Open refuses interlaced files: their rows do not arrive
    // finished in a single pass.
    if (header.interlace != PNG_INTERLACE_NONE) {
        return true;
    }
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (transparentColour) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Opaque alpha is added only where neither an alpha channel nor tRNS supplies one. A 1-bit
    // grey row 10 pixels wide thus grows from 2 bytes to 10, then 30 as RGB, then 40 here.
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparentColour) {
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    // Brings the row size up to date with the conversions above; Open's check of it depends on
    // this.
    png_read_update_info(png, info);
    return true;
}

// Sets its own jump point for each row, because ReadHeader's died when that function returned.
bool ReadRow(png_structp png, unsigned char* rgba) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, rgba, nullptr);
    return true;
}

} // namespace

// Owns the file and libpng's structures, so every early return in Open releases whatever was made
// by then.
struct PngRows::Reader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ErrorText error;

    ~Reader() {
        if (png) {
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
        if (file) {
            std::fclose(file);
        }
    }
};

PngRows::PngRows(std::unique_ptr<Reader> reader) : reader(std::move(reader)) {}

PngRows::~PngRows() = default;

Engine::Result<std::unique_ptr<PngRows>> PngRows::Open(const std::string& file) {
    using Opened = Engine::Result<std::unique_ptr<PngRows>>;
    auto reader = std::make_unique<Reader>();
    reader->file = std::fopen(file.c_str(), "rb");
    if (!reader->file) {
        return Opened::Failure("cannot be opened");
    }
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, reader->file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return Opened::Failure("not a PNG file");
    }
    // libpng keeps this address of the error text; it stays good when the unique_ptr is moved, as
    // the Reader itself does not move.
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader->error, OnError, OnWarning);
    reader->info = reader->png ? png_create_info_struct(reader->png) : nullptr;
    if (!reader->info) {
        return Opened::Failure("out of memory");
    }
    Header header;
    if (!ReadHeader(reader->png, reader->info, reader->file, header)) {
        return Opened::Failure(reader->error.text);
    }
    if (header.interlace != PNG_INTERLACE_NONE) {
        return Opened::Failure("interlaced");
    }
    if (png_get_rowbytes(reader->png, reader->info) != static_cast<png_size_t>(header.width) * 4) {
        return Opened::Failure("a pixel format that does not read as RGBA");
    }
    auto rows = std::unique_ptr<PngRows>(new PngRows(std::move(reader)));
    rows->width = static_cast<int>(header.width);
    rows->height = static_cast<int>(header.height);
    return Opened(std::move(rows));
}

// `rgba` needs room for width * 4 bytes. The first error sticks: later calls return false without
// entering libpng again.
bool PngRows::Next(unsigned char* rgba) {
    if (!error.empty() || rowsRead >= height) {
        if (error.empty()) {
            error = "read past the last row";
        }
        return false;
    }
    if (!ReadRow(reader->png, rgba)) {
        error = reader->error.text;
        return false;
    }
    ++rowsRead;
    return true;
}

} // namespace Backends::detail
