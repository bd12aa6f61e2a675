#pragma once
// A small PDF writer for test fixtures: pages of chosen sizes in points, text lines in the
// standard Helvetica font (any Unicode text, also outside the Basic Multilingual Plane),
// a filled text field, page rotation, many pages, and cut-off (broken) files.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::test {

inline constexpr double A4_WIDTH = 595.28;
inline constexpr double A4_HEIGHT = 841.89;

// A filled AcroForm text field on a page, in points from the page's bottom-left corner.
struct PdfTextField {
    double x = 72;
    double y = 600;
    double width = 300;
    double height = 40;
    std::string value = "Preenchido";
    // With an appearance stream showing the value; without one the document asks the
    // viewer to make the appearance (NeedAppearances).
    bool appearance = true;
    std::array<double, 3> rgb = {0, 0, 0};  // colour of the value's text
};

// A rectangle filled with an RGB colour (components 0..1), in points from the page's
// bottom-left corner: drawn by the page's content, or as a Square annotation that only its
// appearance stream draws.
struct PdfColourBox {
    double x = 0;
    double y = 0;
    double width = 100;
    double height = 100;
    std::array<double, 3> rgb = {1, 0, 0};
    bool annotation = false;
};

struct PdfPage {
    double width = 612;
    double height = 792;
    // UTF-8 lines drawn from 72 pt below and right of the top-left corner, one per row.
    // ASCII is drawn as Helvetica; other characters are drawn with Helvetica glyphs in a
    // font whose ToUnicode map gives back the real characters when text is extracted
    // (at most 223 distinct ones per document).
    std::vector<std::string> lines;
    double font_size = 12;
    int rotate = 0;  // /Rotate, a multiple of 90
    std::optional<PdfTextField> field;
    std::vector<PdfColourBox> boxes;  // drawn below the text
};

// A page of the given size with one line of text.
inline PdfPage text_page(double width, double height, std::string line) {
    PdfPage p;
    p.width = width;
    p.height = height;
    p.lines = {std::move(line)};
    return p;
}

struct PdfSpec {
    std::vector<PdfPage> pages;
    // Keep only this many leading bytes: a broken file.
    std::optional<std::size_t> cut_after;
};

// The file's bytes. Pages with the same lines share one content stream, so a document of
// tens of thousands of equal pages stays small and quick to write.
std::string pdf_bytes(const PdfSpec& doc);

bool write_pdf(const std::filesystem::path& path, const PdfSpec& doc);

bool write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// Encrypts `input` into `output` with AES-256 through the qpdf command.
bool encrypt_pdf(const std::filesystem::path& input, const std::filesystem::path& output,
                 const std::string& user_password, const std::string& owner_password);

}  // namespace pralune::test
