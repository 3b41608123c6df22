/*
 * Turns image bytes into ARGB words, top row first, and writes such words out as an uncompressed
 * BMP. DecodeImage chooses one decoder from the leading bytes, lets it fill a local Image, and
 * hands that to the caller only on success. Each decoder reads the size first and has SizeOk
 * refuse it before pixel memory is allocated. BMP, TGA and DDS also compare the bytes needed with
 * those present, while PNG and JPEG leave that to their libraries. BMP and DDS unpack masked
 * channels with LowBit, BitCount and Expand. Nothing is shared between calls.
 */
#include "platform/gfx/image.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace platform::gfx {
namespace {

// Little-endian reads built byte by byte, so neither alignment nor the machine's byte order
// matters. The bytes 34 12 give 0x1234. The caller must already have checked that the bytes exist.
uint32_t Rd16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Rd32(const uint8_t* p) { return Rd16(p) | Rd16(p + 2) << 16; }

// Takes long long so that an unsigned 32-bit side from a library does not turn negative. A picture
// that passes has at most 8192 * 8192 = 2^26 pixels, which keeps the size products in the decoders
// small.
bool SizeOk(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide; }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Expands a channel of `bits` bits to 8 bits.
uint32_t Expand(uint32_t v, int bits) {
    // A channel with no bits counts as full. Without this the maximum below would be 0 and the
    // division would fail.
    if (bits <= 0) return 255;
    const uint32_t max = (1u << bits) - 1;
    // Adding half the maximum rounds to the nearest value: the 5-bit value 16 gives (4080 + 15) /
    // 31 = 132, and 31 gives exactly 255.
    return (v * 255 + max / 2) / max;
}

// ---------------------------------------------------------------- PNG

bool DecodePng(const uint8_t* data, size_t size, Image* out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    // So far libpng has read only the header, so an oversized picture is turned away before its
    // pixels cost memory. The early exit has to release what libpng holds.
    if (!SizeOk(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    // Must be read before the next line overwrites the format. It affects only the reported
    // format: libpng fills in opaque alpha when the file has none.
    const bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: one ARGB word each
    std::vector<uint32_t> px(size_t(img.width) * img.height);
    // The positive row stride asks for the top row first. No background colour is needed because
    // alpha is kept, and no colour map because the output is not indexed.
    if (!png_image_finish_read(&img, nullptr, px.data(), int(img.width * 4), nullptr)) {
        png_image_free(&img);
        return false;
    }
    out->width = int(img.width);
    out->height = int(img.height);
    out->format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
    out->argb = std::move(px);
    return true;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
    // Must stay the first member: JpegFail receives a pointer to this part and casts it to the
    // whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. The library expects this function
// not to return, so it jumps back to the setjmp in DecodeJpeg.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Kept outside the jump's reach: only plain data is touched after a longjmp.
    std::vector<uint32_t>* px = new std::vector<uint32_t>;
    std::vector<uint8_t>* row = new std::vector<uint8_t>;
    // Gives 0 when set up and 1 when JpegFail jumps here, so it must come before the library calls
    // that can fail. Both pointers are set earlier and not changed later, so they still hold their
    // values after a jump. The jump runs no destructors, hence the deletes by hand.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete px;
        delete row;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which picks a default, and starting the
    // decompression. Greyscale files are expanded to three channels too; a colour space libjpeg
    // cannot convert ends in JpegFail.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled once decompression has started. The row buffer holds three bytes
    // a pixel, so any other component count would overrun it.
    if (!SizeOk(info.output_width, info.output_height) || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        delete px;
        delete row;
        return false;
    }
    const int w = int(info.output_width), h = int(info.output_height);
    px->resize(size_t(w) * h);
    row->resize(size_t(w) * 3);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which moves output_scanline on to the next row.
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row->data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row->data() + x * 3;
            (*px)[size_t(y) * w + x] = Argb(255, p[0], p[1], p[2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->width = w;
    out->height = h;
    out->format = Format::X8R8G8B8;
    out->argb = std::move(*px);
    delete px;
    delete row;
    return true;
}

// ---------------------------------------------------------------- BMP

int LowBit(uint32_t mask) {
    // Without this test a zero mask would loop forever. For 0x07E0 the result is 5.
    if (!mask) return 0;
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}
int BitCount(uint32_t mask) {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: six times for
    // 0x07E0.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

bool DecodeBmp(const uint8_t* d, size_t size, Image* out) {
    // 26 bytes hold the 14-byte file header and the shortest info header of 12, which covers the
    // reads of the short form below.
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint32_t dataOffset = Rd32(d + 10);
    const uint32_t headerSize = Rd32(d + 14);
    // The 64-bit sum cannot wrap for a huge header size. Passing it also means that every field
    // inside the stated header can be read.
    if (headerSize < 12 || 14ull + headerSize > size) return false;
    long long w, h;
    int bpp;
    uint32_t compression = 0, colorsUsed = 0;
    if (headerSize == 12) {
        w = Rd16(d + 18);
        h = int16_t(Rd16(d + 20));
        bpp = int(Rd16(d + 24));
    } else {
        if (headerSize < 40) return false;
        w = int32_t(Rd32(d + 18));
        h = int32_t(Rd32(d + 22));
        bpp = int(Rd16(d + 28));
        compression = Rd32(d + 30);
        colorsUsed = Rd32(d + 46);
    }
    // A negative height marks rows stored from the top. Because h has 64 bits, negating even
    // -2147483648 does not overflow, and SizeOk then refuses it.
    const bool topDown = h < 0;
    if (topDown) h = -h;
    if (!SizeOk(w, h)) return false;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == 3 || compression == 6) {  // bit fields
        const size_t at = 14 + 40;
        // Both branches find the colour masks at byte 54. A header of 52 bytes or more contains
        // them and is already known to fit; after a 40-byte header they follow it, so they need
        // their own length check.
        if (headerSize >= 52) {
            masks[0] = Rd32(d + 54);
            masks[1] = Rd32(d + 58);
            masks[2] = Rd32(d + 62);
            if (headerSize >= 56) masks[3] = Rd32(d + 66);
        } else {
            if (at + 12 > size) return false;
            masks[0] = Rd32(d + at);
            masks[1] = Rd32(d + at + 4);
            masks[2] = Rd32(d + at + 8);
        }
    } else if (compression != 0) {
        return false;  // run-length BMP files are not used
    } else if (bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const size_t entry = headerSize == 12 ? 3 : 4;
        // Zero means a full table, so 4 bits a pixel gives 16 entries. A table may also be shorter
        // than the indices can reach; the pixel loop paints such indices opaque black.
        size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        if (count > 256) count = 256;
        const size_t at = 14 + headerSize;
        if (at + count * entry > size) return false;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = d + at + i * entry;
            palette.push_back(Argb(255, p[2], p[1], p[0]));
        }
    }
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, rounded up
    // to four 32-bit words, or 16 bytes.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap. Once this passes, the row
    // reads below stay inside the data without further checks.
    if (dataOffset > size || stride * size_t(h) > size - dataOffset) return false;
    out->width = int(w);
    out->height = int(h);
    out->argb.assign(size_t(w) * size_t(h), 0);
    const bool hasAlpha = masks[3] != 0;
    out->format = bpp == 32 ? (hasAlpha ? Format::A8R8G8B8 : Format::X8R8G8B8)
                  : bpp == 24 ? Format::R8G8B8
                  : bpp == 16 ? (masks[1] == 0x07E0 ? Format::R5G6B5 : Format::X1R5G5B5)
                              : Format::X8R8G8B8;
    for (long long y = 0; y < h; ++y) {
        const uint8_t* row = d + dataOffset + stride * size_t(topDown ? y : h - 1 - y);
        uint32_t* dst = &out->argb[size_t(y) * size_t(w)];
        for (long long x = 0; x < w; ++x) {
            uint32_t c = 0;
            if (bpp <= 8) {
                const size_t bit = size_t(x) * bpp;
                // The leftmost pixel sits in the highest bits. With 4 bits a pixel, x = 3 starts
                // at bit 12, which is byte 1 with a shift of 0: its low half.
                const uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                c = idx < palette.size() ? palette[idx] : 0xFF000000u;
            } else if (bpp == 24) {
                const uint8_t* p = row + x * 3;
                c = Argb(255, p[2], p[1], p[0]);
            } else {
                const uint32_t v = bpp == 16 ? Rd16(row + x * 2) : Rd32(row + x * 4);
                auto chan = [&](int i) { return Expand((v & masks[i]) >> LowBit(masks[i]), BitCount(masks[i])); };
                c = Argb(hasAlpha ? chan(3) : 255, chan(0), chan(1), chan(2));
            }
            dst[x] = c;
        }
    }
    return true;
}

// ---------------------------------------------------------------- TGA

bool DecodeTga(const uint8_t* d, size_t size, Image* out) {
    if (size < 18) return false;
    const size_t idLength = d[0];
    const int colorMapType = d[1], type = d[2];
    const int w = int(Rd16(d + 12)), h = int(Rd16(d + 14)), bpp = d[16], desc = d[17];
    if (colorMapType != 0 || !SizeOk(w, h)) return false;
    const bool rle = type == 10 || type == 11;
    const bool gray = type == 3 || type == 11;
    if (type != 2 && type != 3 && type != 10 && type != 11) return false;
    if (gray ? bpp != 8 : (bpp != 16 && bpp != 24 && bpp != 32)) return false;
    const int bytes = bpp / 8;
    size_t at = 18 + idLength;
    const size_t count = size_t(w) * size_t(h);
    // The least data the pixels need, checked before they are allocated.
    const size_t least = rle ? (count + 127) / 128 * (1 + size_t(bytes)) : count * size_t(bytes);
    // A run-length packet covers at most 128 pixels and takes a head byte plus at least one pixel.
    // So 129 pixels of 3 bytes need two packets, or 8 bytes; a header that promises more than the
    // data can hold fails here.
    if (at > size || least > size - at) return false;
    std::vector<uint32_t> px(count);
    auto pixel = [&](const uint8_t* p) -> uint32_t {
        switch (bytes) {
            case 1: return Argb(255, p[0], p[0], p[0]);
            case 2: {
                const uint32_t v = Rd16(p);
                // The top bit counts as alpha only if the low four descriptor bits are not all
                // zero; otherwise the pixel is opaque.
                return Argb((v & 0x8000) || !(desc & 0x0F) ? 255 : 0, Expand(v >> 10 & 31, 5), Expand(v >> 5 & 31, 5),
                            Expand(v & 31, 5));
            }
            case 3: return Argb(255, p[2], p[1], p[0]);
            default: return Argb(p[3], p[2], p[1], p[0]);
        }
    };
    size_t n = 0;
    while (n < count) {
        if (!rle) {
            if (at + size_t(bytes) > size) return false;
            px[n++] = pixel(d + at);
            at += bytes;
            continue;
        }
        if (at >= size) return false;
        const int head = d[at++];
        // The low seven bits hold the count less one. A head of 0x82 repeats one pixel three
        // times, while 0x02 is followed by three separate pixels.
        const size_t run = size_t(head & 0x7F) + 1;
        if (head & 0x80) {
            if (at + size_t(bytes) > size) return false;
            const uint32_t c = pixel(d + at);
            at += bytes;
            // A run may claim more pixels than the picture has left; the bound on n drops the
            // surplus instead of writing past the end.
            for (size_t i = 0; i < run && n < count; ++i) px[n++] = c;
        } else {
            for (size_t i = 0; i < run && n < count; ++i) {
                if (at + size_t(bytes) > size) return false;
                px[n++] = pixel(d + at);
                at += bytes;
            }
        }
    }
    // px is still in file order. The copy below puts the top row first and the left pixel first,
    // whichever corner the file starts from.
    const bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
    out->width = w;
    out->height = h;
    out->argb.assign(count, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sy = topDown ? y : h - 1 - y, sx = rightToLeft ? w - 1 - x : x;
            out->argb[size_t(y) * w + x] = px[size_t(sy) * w + sx];
        }
    out->format = bytes == 4 ? Format::A8R8G8B8 : bytes == 3 ? Format::R8G8B8 : bytes == 2 ? Format::A1R5G5B5
                                                                                            : Format::X8R8G8B8;
    return true;
}

// ---------------------------------------------------------------- DDS

uint32_t Rgb565(uint32_t v) { return Argb(255, Expand(v >> 11 & 31, 5), Expand(v >> 5 & 63, 6), Expand(v & 31, 5)); }

// Colours of one DXT block: c0..c3 from the two end points.
void BlockColors(const uint8_t* b, bool allowTransparent, uint32_t out[4]) {
    const uint32_t e0 = Rd16(b), e1 = Rd16(b + 2);
    const uint32_t c0 = Rgb565(e0), c1 = Rgb565(e1);
    auto mix = [](uint32_t a, uint32_t c, int wa, int wc, int div) {
        uint32_t r = 0;
        for (int sh = 0; sh <= 16; sh += 8)
            r |= ((((a >> sh) & 0xFF) * wa + ((c >> sh) & 0xFF) * wc) / div) << sh;
        return r | 0xFF000000u;
    };
    out[0] = c0;
    out[1] = c1;
    // The order of the raw 16-bit end points selects the mode. If the first is larger, two colours
    // are mixed at thirds: channel values 255 and 0 give 170 and 85. Otherwise, for DXT1 alone,
    // there is one midpoint and a fully transparent entry.
    if (e0 > e1 || !allowTransparent) {
        out[2] = mix(c0, c1, 2, 1, 3);
        out[3] = mix(c0, c1, 1, 2, 3);
    } else {
        out[2] = mix(c0, c1, 1, 1, 2);
        out[3] = 0;
    }
}

bool DecodeDxt(const uint8_t* d, size_t size, int w, int h, Format f, std::vector<uint32_t>* px) {
    const size_t blockBytes = f == Format::DXT1 ? 8 : 16;
    const size_t bw = (size_t(w) + 3) / 4, bh = (size_t(h) + 3) / 4;
    // Sides are rounded up to whole 4x4 blocks, so a width of 5 takes two. This one check covers
    // all the block reads below.
    if (bw * bh * blockBytes > size) return false;
    px->assign(size_t(w) * h, 0);
    for (size_t by = 0; by < bh; ++by)
        for (size_t bx = 0; bx < bw; ++bx) {
            const uint8_t* b = d + (by * bw + bx) * blockBytes;
            const uint8_t* colorBlock = f == Format::DXT1 ? b : b + 8;
            uint32_t colors[4];
            BlockColors(colorBlock, f == Format::DXT1, colors);
            const uint32_t bits = Rd32(colorBlock + 4);
            uint32_t alphas[8] = {};
            if (f == Format::DXT5) {
                const uint32_t a0 = b[0], a1 = b[1];
                alphas[0] = a0;
                alphas[1] = a1;
                // A larger first value gives six steps in between: 70 and 0 make the next entry 6
                // * 70 / 7 = 60. Otherwise there are four steps, and the last two entries are
                // fixed at 0 and 255.
                if (a0 > a1)
                    for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
                else {
                    for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
            }
            uint64_t alphaBits = 0;
            // Gathers 48 bits, sixteen 3-bit indices, which only DXT5 uses. For DXT1 the bytes
            // read still lie inside its 8-byte block.
            for (int i = 0; i < 6; ++i) alphaBits |= uint64_t(b[2 + i]) << (8 * i);
            for (int i = 0; i < 16; ++i) {
                const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks at the right and bottom edges can reach past the picture; those pixels
                // are skipped.
                if (x >= size_t(w) || y >= size_t(h)) continue;
                uint32_t c = colors[(bits >> (2 * i)) & 3];
                if (f == Format::DXT3) {
                    const uint32_t a = (b[i / 2] >> (4 * (i % 2))) & 15;
                    // Multiplying by 17 spreads 4 bits over 8: 15 becomes 255 and 8 becomes 136.
                    c = (c & 0xFFFFFF) | (a * 17) << 24;
                } else if (f == Format::DXT5) {
                    c = (c & 0xFFFFFF) | alphas[(alphaBits >> (3 * i)) & 7] << 24;
                }
                (*px)[y * w + x] = c;
            }
        }
    return true;
}

bool DecodeDds(const uint8_t* d, size_t size, Image* out) {
    // The 128 bytes are a 4-byte signature, which DecodeImage has already matched, and the
    // 124-byte header.
    if (size < 128 || Rd32(d + 4) != 124) return false;
    const int h = int(Rd32(d + 12)), w = int(Rd32(d + 16));
    // A side above the int range has turned negative in the cast, so it is refused here as well.
    if (!SizeOk(w, h)) return false;
    const uint8_t* pf = d + 76;
    const uint32_t flags = Rd32(pf + 4), fourcc = Rd32(pf + 8), bits = Rd32(pf + 12);
    const uint32_t rm = Rd32(pf + 16), gm = Rd32(pf + 20), bm = Rd32(pf + 24), am = Rd32(pf + 28);
    const uint8_t* px = d + 128;
    const size_t avail = size - 128;
    out->width = w;
    out->height = h;
    if (flags & 0x4) {  // four-character code
        Format f;
        if (fourcc == 0x31545844) f = Format::DXT1;
        else if (fourcc == 0x33545844) f = Format::DXT3;
        else if (fourcc == 0x35545844) f = Format::DXT5;
        else return false;
        out->format = f;
        return DecodeDxt(px, avail, w, h, f, &out->argb);
    }
    if (!(flags & 0x40) || (bits != 16 && bits != 24 && bits != 32)) return false;
    const size_t bytes = bits / 8;
    if (size_t(w) * size_t(h) * bytes > avail) return false;
    const bool alpha = (flags & 0x1) && am;
    if (bits == 32) out->format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
    else if (bits == 24) out->format = Format::R8G8B8;
    else if (gm == 0x07E0) out->format = Format::R5G6B5;
    else if (am == 0xF000) out->format = Format::A4R4G4B4;
    else out->format = alpha ? Format::A1R5G5B5 : Format::X1R5G5B5;
    // Without declared alpha the fourth mask is zero, which makes the loop below write opaque
    // pixels.
    const uint32_t masks[4] = {rm, gm, bm, alpha ? am : 0};
    out->argb.assign(size_t(w) * h, 0);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint8_t* p = px + i * bytes;
        const uint32_t v = bytes == 2 ? Rd16(p) : bytes == 3 ? (Rd16(p) | uint32_t(p[2]) << 16) : Rd32(p);
        auto chan = [&](int c) { return Expand((v & masks[c]) >> LowBit(masks[c]), BitCount(masks[c])); };
        out->argb[i] = Argb(masks[3] ? chan(3) : 255, chan(0), chan(1), chan(2));
    }
    return true;
}

}  // namespace

bool DecodeImage(const void* data, size_t size, Image* image) {
    if (!data || !image || size < 4) return false;
    const auto* d = static_cast<const uint8_t*>(data);
    // Decoders may set fields before they fail, so they work on this local and the caller's image
    // stays unchanged on failure.
    Image out;
    bool ok = false;
    // TGA has to be tried last, since its decoder judges by header fields alone and could claim
    // data of another kind. Only the PNG test needs more than the four bytes already checked.
    if (std::memcmp(d, "DDS ", 4) == 0) ok = DecodeDds(d, size, &out);
    else if (size >= 8 && png_sig_cmp(d, 0, 8) == 0) ok = DecodePng(d, size, &out);
    else if (d[0] == 0xFF && d[1] == 0xD8) ok = DecodeJpeg(d, size, &out);
    else if (d[0] == 'B' && d[1] == 'M') ok = DecodeBmp(d, size, &out);
    else ok = DecodeTga(d, size, &out);  // TGA has no signature
    if (!ok || out.argb.size() != size_t(out.width) * size_t(out.height)) return false;
    *image = std::move(out);
    return true;
}

bool WriteBmp(const std::string& path, const uint32_t* argb, int width, int height) {
    if (!argb || width <= 0 || height <= 0) return false;
    // Rounds the row up to a multiple of four bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * uint32_t(height);
    uint8_t header[54] = {};
    auto put16 = [&](int at, uint32_t v) {
        header[at] = uint8_t(v);
        header[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    put32(38, 2835);
    put32(42, 2835);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    // Starts as zeros, and the pixel loop never touches the padding at the end, so that stays zero
    // in each row.
    std::vector<uint8_t> row(stride, 0);
    // The positive height in the header means that the bottom row comes first, so the rows are
    // written from last to first.
    for (int y = height - 1; ok && y >= 0; --y) {
        const uint32_t* src = argb + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = uint8_t(src[x]);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x] >> 16);
        }
        ok = std::fwrite(row.data(), 1, stride, f) == stride;
    }
    // The close comes first in the test so that it also runs after a failed write. It can fail
    // itself, when buffered data cannot be written out.
    return std::fclose(f) == 0 && ok;
}

// 640 gives 1024, 512 stays 512, and anything below 1 gives 1. Growth stops at 2^30, because
// another doubling would overflow int.
int RoundUpPow2(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

}  // namespace platform::gfx
