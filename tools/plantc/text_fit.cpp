/*
 * Estimates in whole pixels how much room a species' name and care tips take on the Info page, and
 * words a warning for a text that does not fit. InfoPageFitWarnings turns a font height into
 * pixels per em with FacePixels, then measures the name with TextWidth and the tips with
 * WrappedLines and LineHeight. WrappedLines cuts the text at line breaks and leaves the wrapping
 * of each piece to ParagraphLines. All widths come from Advance, so the wrapping and the
 * single-line measure agree. Nothing is kept between calls.
 */
#include "tools/plantc/text_fit.h"

#include <cmath>

namespace {

// Control characters count as zero wide because the width table starts at the space: code 32 is
// entry 0 and code 255 would be entry 223. The character must arrive unsigned, or codes above 127
// would turn negative and be taken for control characters.
int Advance(const FaceMetrics& face, int ppem, unsigned char c) {
    const int units = c < 32 ? 0 : face.widths[c - 32];
    // GDI rounds each glyph's advance to whole pixels.
    return static_cast<int>(std::lround(static_cast<double>(units) * ppem / face.unitsPerEm));
}

// Multiplies as double, so the product cannot overflow an int, and rounds to nearest: 8 * 120 / 72
// = 13.33 gives 13, 8 * 96 / 72 = 10.67 gives 11.
int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

// Lines of one paragraph (no line breaks in it).
int ParagraphLines(const FaceMetrics& face, int ppem, std::string_view text, int width) {
    const int space = Advance(face, ppem, ' ');
    // Starting at 1 makes an empty paragraph take one line, as a blank line does on screen.
    int lines = 1, x = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            // Spaces may push x past the width without starting a line; only a following word does
            // that. A tab counts as one space.
            x += space;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const int word = TextWidth(face, ppem, text.substr(i, end - i));
        if (x > 0 && x + word > width) {
            ++lines;  // the word starts the next line; the spaces before it vanish
            x = 0;
        }
        if (word <= width) {
            x += word;
        } else {
            // Too wide for any line: broken between characters.
            for (std::size_t k = i; k < end; ++k) {
                const int a = Advance(face, ppem, static_cast<unsigned char>(text[k]));
                // The x > 0 test lets a character wider than the whole line still take a place,
                // instead of leaving an empty line before it. Afterwards x holds the width of the
                // last fragment, and the next word continues from there.
                if (x > 0 && x + a > width) {
                    ++lines;
                    x = 0;
                }
                x += a;
            }
        }
        i = end;
    }
    return lines;
}

}  // namespace

int FacePixels(const FaceMetrics& face, int height) {
    // A negative height already is the em size, so only its sign is dropped; a positive one covers
    // ascent plus descent and is scaled down to the em.
    if (height < 0) return -height;
    return MulDiv(height, face.unitsPerEm, face.ascent + face.descent);
}

int LineHeight(const FaceMetrics& face, int ppem) {
    return static_cast<int>(std::lround(static_cast<double>(face.ascent + face.descent) * ppem / face.unitsPerEm));
}

int TextWidth(const FaceMetrics& face, int ppem, std::string_view text) {
    int w = 0;
    for (char c : text) w += Advance(face, ppem, static_cast<unsigned char>(c));
    return w;
}

int WrappedLines(const FaceMetrics& face, int ppem, std::string_view text, int width) {
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A '\r' left in place would be a zero-wide word after trailing spaces, and could add a
        // line if those spaces had run past the width.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines += ParagraphLines(face, ppem, line, width);
        // The test comes after counting, so the piece behind the last '\n' counts even when empty:
        // "a\n" gives 2 lines and an empty text 1.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> InfoPageFitWarnings(const std::string& name, const std::string& careTips) {
    std::vector<std::string> out;
    {
        const InfoField& f = kPlantNameField;
        const int ppem = FacePixels(kSansBold, kTitleFontHeight);
        const int w = TextWidth(kSansBold, ppem, name);
        // A name exactly as wide as the field passes. Inside the branch w is above zero, so the
        // division is sound; the character count is a proportional estimate: 20 characters at 200
        // pixels give 20 * 175 / 200 = 17.
        if (w > f.width) {
            out.push_back("the name '" + name + "' is " + std::to_string(w) + " pixels wide; the Info page shows " +
                          std::to_string(f.width) + " (about " + std::to_string(name.size() * f.width / w) +
                          " of its " + std::to_string(name.size()) + " characters)");
        }
    }
    if (careTips.empty()) return out;
    for (const InfoField& f : kCareTipsFields) {
        const int ppem = FacePixels(kSansRegular, -MulDiv(8, f.dpi, 72));
        const int line = LineHeight(kSansRegular, ppem);
        // Hinting widens glyphs at these small sizes a little: the lines are
        // measured 3 % narrower than the field.
        const int lines = WrappedLines(kSansRegular, ppem, careTips, f.width * 97 / 100);
        if (lines * line > f.height) {
            out.push_back("the care tips take " + std::to_string(lines) + " lines (" + std::to_string(lines * line) +
                          " pixels) at " + std::to_string(f.dpi) + " DPI; the Info page shows " +
                          std::to_string(f.height / line) + " (" + std::to_string(f.height) +
                          " pixels): shorten them");
            break;  // one warning says it; the tightest resolution comes first that fails
        }
    }
    return out;
}
