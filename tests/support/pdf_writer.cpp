/*
 * Builds a whole PDF in memory from a description of pages, boxes and form fields, writes it to
 * disk, and can have qpdf make an encrypted copy. pdf_bytes() first makes the content of every
 * page, and during that CodeTable hands out codes for characters outside printable ASCII, so the
 * font's character map can only be written afterwards. ObjectWriter appends the numbered objects
 * and notes where each begins, for the cross-reference table at the end. Objects refer to each
 * other by number, so a number may be used before its object is written.
 */
#include "pdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <unordered_map>

#include "run_command.h"

namespace pralune::test {
namespace {

// These numbers also stand as plain text in references such as "2 0 R" and "/Root 1 0 R", so a
// change here has to be made there too.
constexpr int CATALOG = 1;
constexpr int PAGES = 2;
constexpr int HELVETICA = 3;
constexpr int MAPPED_FONT = 4;  // Helvetica glyphs, characters from its ToUnicode map
constexpr int TO_UNICODE = 5;
constexpr int FIRST_FREE = 6;

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // A byte that cannot lead a sequence, or a sequence that runs past the end, gives one
        // U+FFFD and moves on by a single byte.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's own bits: for E2 82 AC it is 0x3F >> 2 = 0x0F, which
        // leaves 2, and the loop then gives 0x82 and 0x20AC.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Parentheses delimit a PDF string and the backslash escapes in it, so these three get a
// backslash: a(b becomes (a\(b).
std::string literal(std::string_view ascii) {
    std::string out = "(";
    for (char c : ascii) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

// A ToUnicode map gives its characters in UTF-16, so one above U+FFFF becomes a surrogate pair:
// for U+1F600, v is 0xF600 and the result D83DDE00.
std::string utf16_hex(char32_t c) {
    char text[16];
    if (c < 0x10000) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(c));
    } else {
        const char32_t v = c - 0x10000;
        std::snprintf(text, sizeof text, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    }
    return text;
}

// Gives each character that Helvetica cannot carry a one-byte code of the mapped font.
class CodeTable {
public:
    bool empty() const { return codes_.empty(); }
    // Codes run from 0x21 to 0xFF, so 223 characters fit; next_ is 0x100 once the last code is
    // given out.
    bool full() const { return next_ > 0xFF; }

    // A character keeps its code for the whole document, since one table serves every page. For a
    // new character full() must be false, or the code would not fit in one byte.
    int code_for(char32_t c) {
        auto [it, added] = codes_.try_emplace(c, next_);
        if (added) ++next_;
        return it->second;
    }

    std::string cmap() const {
        std::string out =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
        std::vector<std::pair<int, char32_t>> by_code;
        for (const auto& [c, code] : codes_) by_code.emplace_back(code, c);
        // A bfchar section may hold at most 100 entries: 223 codes make sections of 100, 100 and
        // 23.
        for (std::size_t first = 0; first < by_code.size(); first += 100) {
            const std::size_t n = std::min<std::size_t>(100, by_code.size() - first);
            out += std::to_string(n) + " beginbfchar\n";
            for (std::size_t i = first; i < first + n; ++i) {
                char code[8];
                std::snprintf(code, sizeof code, "%02X", by_code[i].first);
                out += "<" + std::string(code) + "> <" + utf16_hex(by_code[i].second) + ">\n";
            }
            out += "endbfchar\n";
        }
        return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    }

private:
    std::map<char32_t, int> codes_;
    int next_ = 0x21;
};

std::string text_content(const PdfPage& page, CodeTable& codes) {
    if (page.lines.empty()) return {};
    const std::string size = number(page.font_size);
    // TL sets how far each T* goes down, and Td puts the first baseline 72 points below the top
    // edge: size 12 on a page 792 high gives a step of 14.4 and a start at y = 720.
    std::string out = "BT\n/F1 " + size + " Tf\n" + number(page.font_size * 1.2) + " TL\n72 " +
                      number(page.height - 72) + " Td\n";
    bool first_line = true;
    for (const auto& line : page.lines) {
        if (!first_line) out += "T*\n";
        first_line = false;
        std::string ascii;
        std::string mapped;
        bool in_mapped = false;
        auto flush = [&] {
            if (!ascii.empty()) out += literal(ascii) + " Tj\n";
            if (!mapped.empty()) out += "<" + mapped + "> Tj\n";
            ascii.clear();
            mapped.clear();
        };
        for (char32_t c : decode_utf8(line)) {
            const bool plain = c >= 0x20 && c < 0x7F;
            // Equal flags mean that the character needs the other font. What was gathered must be
            // shown before the switch, as Tj uses the font in force: an "aéb" that opens the
            // document gives (a) in F1, <21> in F2 and (b) in F1.
            if (plain == in_mapped) {
                flush();
                in_mapped = !plain;
                out += (in_mapped ? "/F2 " : "/F1 ") + size + " Tf\n";
            }
            if (plain) {
                ascii += static_cast<char>(c);
            } else if (!codes.full()) {
                char code[8];
                std::snprintf(code, sizeof code, "%02X", codes.code_for(c));
                mapped += code;
            }
        }
        flush();
        // The next line starts with in_mapped false, so F1 has to be in force again by then.
        if (in_mapped) out += "/F1 " + size + " Tf\n";
    }
    return out + "ET\n";
}

std::string colour_operator(const std::array<double, 3>& rgb) {
    return number(rgb[0]) + " " + number(rgb[1]) + " " + number(rgb[2]) + " rg";
}

// The position is passed apart from the box because page content uses page coordinates, while an
// annotation's appearance draws from its own origin.
std::string fill_rectangle(const PdfColourBox& box, double x, double y) {
    return colour_operator(box.rgb) + "\n" + number(x) + " " +
           number(y) + " " + number(box.width) + " " + number(box.height) + " re\nf\n";
}

// Boxes come first, so text is painted over them, and q and Q keep their fill colour from reaching
// the text. Boxes that are annotations are left to pdf_bytes().
std::string content_of(const PdfPage& page, CodeTable& codes) {
    std::string out;
    for (const auto& box : page.boxes) {
        if (!box.annotation) out += "q\n" + fill_rectangle(box, box.x, box.y) + "Q\n";
    }
    return out + text_content(page, codes);
}

std::string field_appearance(const PdfTextField& field) {
    // A field 20 high gets size 12 and a baseline at 4 + 2.4 = 6.4 above its lower edge. The same
    // 0.6 is used for the field's /DA, so both name one size.
    const double size = field.height * 0.6;
    return "/Tx BMC\nq\nBT\n/Helv " + number(size) + " Tf\n" + colour_operator(field.rgb) + "\n2 " + number((field.height - size) / 2 + size * 0.2) +
           " Td\n" + literal(field.value) + " Tj\nET\nQ\nEMC\n";
}

// Appends to a string owned by the caller and keeps byte offsets into it, so nothing may be
// inserted ahead of objects already written. offsets_ is indexed by object number; the fixed
// numbers have their slots from the start and need no reserve().
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) { offsets_.resize(FIRST_FREE, 0); }

    int reserve() {
        offsets_.push_back(0);
        return static_cast<int>(offsets_.size() - 1);
    }

    // `id` must be a fixed number or come from reserve(), as the table is not grown here.
    void object(int id, std::string_view body) {
        offsets_[static_cast<std::size_t>(id)] = out_.size();
        out_ += std::to_string(id) + " 0 obj\n";
        out_ += body;
        out_ += "\nendobj\n";
    }

    // /Length counts the data alone, without the line breaks that set it apart from the keywords.
    void stream(int id, std::string_view dictionary_entries, std::string_view data) {
        object(id, "<< " + std::string(dictionary_entries) + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + std::string(data) + "\nendstream");
    }

    // Objects never written (unused reserved numbers) are listed as free.
    void finish() {
        const std::size_t xref = out_.size();
        // Each entry has to be exactly 20 bytes long, because readers find entries by
        // multiplication; hence the space before each newline.
        out_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
        char entry[32];
        for (std::size_t id = 1; id < offsets_.size(); ++id) {
            // Offset 0 can mark an unwritten object because the file header is in the string
            // before the first object.
            if (offsets_[id] == 0) {
                out_ += "0000000000 65535 f \n";
            } else {
                std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[id]);
                out_ += entry;
            }
        }
        out_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
    }

private:
    std::string& out_;
    std::vector<std::size_t> offsets_;
};

}  // namespace

std::string pdf_bytes(const PdfSpec& doc) {
    CodeTable codes;
    std::vector<std::string> contents;  // distinct content streams
    // Pages with equal content share one stream, which keeps a document of many like pages small;
    // page_content holds the index of each page's stream.
    std::unordered_map<std::string, std::size_t> content_index;
    std::vector<std::size_t> page_content(doc.pages.size());
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        std::string content = content_of(doc.pages[i], codes);
        // The key is a copy, so the string can still be moved into contents below.
        auto [it, added] = content_index.try_emplace(content, contents.size());
        if (added) contents.push_back(std::move(content));
        page_content[i] = it->second;
    }

    // The four bytes above 0x7F in a comment line mark the file as binary for tools that would
    // otherwise treat it as text.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    out.reserve(doc.pages.size() * 100 + 4096);
    ObjectWriter writer(out);

    std::vector<int> content_ids;
    for (const auto& content : contents) {
        const int id = writer.reserve();
        content_ids.push_back(id);
        writer.stream(id, "", content);
    }

    std::string kids;
    std::string fields;
    kids.reserve(doc.pages.size() * 12);
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const PdfPage& page = doc.pages[i];
        // The number is taken first because the field's widget points back to its page, but the
        // page itself is written last, when its annotations are known.
        const int page_id = writer.reserve();
        std::string body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width) + " " +
                           number(page.height) + "] /Contents " + std::to_string(content_ids[page_content[i]]) +
                           " 0 R";
        if (page.rotate != 0) body += " /Rotate " + std::to_string(page.rotate);
        std::string annots;
        for (const auto& box : page.boxes) {
            if (!box.annotation) continue;
            const int annot_id = writer.reserve();
            const int ap_id = writer.reserve();
            writer.stream(ap_id, "/Type /XObject /Subtype /Form /BBox [0 0 " + number(box.width) + " " +
                                     number(box.height) + "]",
                          fill_rectangle(box, 0, 0));
            // /Rect takes two corners and not a size: x = 10 with width 50 gives 10 and 60.
            writer.object(annot_id, "<< /Type /Annot /Subtype /Square /Rect [" + number(box.x) + " " +
                                        number(box.y) + " " + number(box.x + box.width) + " " +
                                        number(box.y + box.height) + "] /F 4 /AP << /N " + std::to_string(ap_id) +
                                        " 0 R >> >>");
            annots += std::to_string(annot_id) + " 0 R ";
        }
        if (page.field) {
            const PdfTextField& f = *page.field;
            const int widget_id = writer.reserve();
            // The widget's object number in the name keeps field names distinct across pages.
            std::string widget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(widget_id) +
                                 ") /V " + literal(f.value) + " /Rect [" + number(f.x) + " " + number(f.y) + " " +
                                 number(f.x + f.width) + " " + number(f.y + f.height) + "] /F 4 /P " +
                                 std::to_string(page_id) + " 0 R /DA (/Helv " + number(f.height * 0.6) +
                                 " Tf " + colour_operator(f.rgb) + ")";
            if (f.appearance) {
                const int ap_id = writer.reserve();
                writer.stream(ap_id,
                              "/Type /XObject /Subtype /Form /BBox [0 0 " + number(f.width) + " " +
                                  number(f.height) + "] /Resources << /Font << /Helv 3 0 R >> >>",
                              field_appearance(f));
                widget += " /AP << /N " + std::to_string(ap_id) + " 0 R >>";
            }
            writer.object(widget_id, widget + " >>");
            annots += std::to_string(widget_id) + " 0 R ";
            // Widget and form field are one object, so its number goes both into the page's
            // /Annots and into the form's /Fields.
            fields += std::to_string(widget_id) + " 0 R ";
        }
        if (!annots.empty()) body += " /Annots [" + annots + "]";
        writer.object(page_id, body + " >>");
        kids += std::to_string(page_id) + " 0 R ";
    }

    std::string fonts = "/F1 3 0 R";
    writer.object(HELVETICA, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Without coded characters, objects 4 and 5 are not written and finish() lists them as free.
    if (!codes.empty()) {
        fonts += " /F2 4 0 R";
        writer.object(MAPPED_FONT, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>");
        writer.stream(TO_UNICODE, "", codes.cmap());
    }
    // The fonts stand on the root of the page tree, from which every page inherits them; the pages
    // carry no /Resources of their own.
    writer.object(PAGES, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(doc.pages.size()) +
                             " /Resources << /Font << " + fonts + " >> >> >>");
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (!fields.empty()) {
        // The flag holds for the whole form, so one field without an appearance stream is enough
        // to ask the viewer to draw them.
        bool needs_appearances = false;
        for (const auto& page : doc.pages) needs_appearances |= page.field && !page.field->appearance;
        catalog += " /AcroForm << /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >>";
        if (needs_appearances) catalog += " /NeedAppearances true";
        catalog += " >>";
    }
    writer.object(CATALOG, catalog + " >>");
    writer.finish();

    // Cutting comes last, so the offsets in what remains are those of the whole file. A limit at
    // or above the size changes nothing.
    if (doc.cut_after && *doc.cut_after < out.size()) out.resize(*doc.cut_after);
    return out;
}

bool write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a write error that shows only then still counts in the result.
    file.close();
    return static_cast<bool>(file);
}

bool write_pdf(const std::filesystem::path& path, const PdfSpec& doc) {
    return write_file_bytes(path, pdf_bytes(doc));
}

bool encrypt_pdf(const std::filesystem::path& input, const std::filesystem::path& output,
                 const std::string& user_password, const std::string& owner_password) {
    // 256 is the key length in bits, and the lone -- ends the encryption options, after which qpdf
    // expects the two file names.
    return run_command({"qpdf", "--encrypt", user_password, owner_password, "256", "--", input.string(),
                        output.string()}) == 0;
}

}  // namespace pralune::test
