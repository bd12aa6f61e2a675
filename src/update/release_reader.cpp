/*
 * Reads one JSON text into a Release from parser events, without building a document tree. The
 * record may be an object with six named members in any order, or an array of six elements in the
 * order of FIELD_NAMES. Scalars and openings go through value(), which skips them, collects notes
 * or passes them to store(); closings go through end(). A handler that returns false stops the
 * parse, and read_release accepts the record only if the parse succeeded and the outermost
 * container was closed.
 */
#include "update/release_reader.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace pralune::update {
namespace {

using json = nlohmann::json;

// The index of a name is also its array position, its bit in seen_ and its slot in store(), so a
// change of order must reach SCHEMA, NOTES and the slots too.
constexpr std::array<std::string_view, 6> FIELD_NAMES = {"schema", "product", "channel",
                                                         "platform", "version", "notes"};
constexpr std::size_t SCHEMA = 0;
constexpr std::size_t NOTES = 5;

enum class Kind { Scalar, Unsigned, String, StartObject, StartArray };

// Event handler for the library's SAX parser. The parser itself keeps no recursion, and
// neither does this: skipped values are tracked by a depth counter.
class ReleaseSax {
public:
    // Moves the record out, so it is meant to be called once, after the parse.
    std::optional<Release> result() { return complete_ ? std::optional(std::move(release_)) : std::nullopt; }
    const std::string& error() const { return error_; }

    bool null() { return value(Kind::Scalar); }
    bool boolean(bool) { return value(Kind::Scalar); }
    bool number_integer(json::number_integer_t) { return value(Kind::Scalar); }  // only negatives come here
    bool number_unsigned(json::number_unsigned_t n) { return value(Kind::Unsigned, n); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(Kind::Scalar); }
    bool string(json::string_t& s) { return value(Kind::String, 0, &s); }
    bool binary(json::binary_t&) { return value(Kind::Scalar); }
    bool start_object(std::size_t) { return value(Kind::StartObject); }
    bool start_array(std::size_t) { return value(Kind::StartArray); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    bool key(json::string_t& name) {
        // Names inside a skipped value do not count: in {"x": {"version": "9"}} the inner name
        // leaves seen_ untouched.
        if (skip_depth_ > 0) return true;
        for (std::size_t i = 0; i < FIELD_NAMES.size(); ++i) {
            if (name != FIELD_NAMES[i]) continue;
            // The parser reports repeated names as they come; without this test a later text would
            // replace the first, and a second notes array would add to it.
            if (seen_[i]) return fail("member \"" + name + "\" given twice");
            seen_[i] = true;
            next_field_ = i;
            return true;
        }
        skip_next_ = true;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return fail(e.what());
    }

private:
    bool fail(std::string message) {
        // The first message is kept, as it names the cause.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    bool value(Kind kind, std::uint64_t number = 0, json::string_t* text = nullptr) {
        const bool opens = kind == Kind::StartObject || kind == Kind::StartArray;
        if (skip_depth_ > 0) {
            if (opens) ++skip_depth_;
            return true;
        }
        if (skip_next_) {
            // The flag covers one value only. A scalar ends the skip at once; a container starts
            // the depth at 1, so [1, {}] goes 1, 2, 1, 0 and normal reading resumes.
            skip_next_ = false;
            if (opens) skip_depth_ = 1;
            return true;
        }
        if (in_notes_) {
            // Refusing nested containers here is what lets a plain flag do: the next closing event
            // must be that of the notes array itself.
            if (kind != Kind::String) return fail("notes must hold strings only");
            release_.notes.push_back(std::move(*text));
            return true;
        }
        if (form_ == Form::None) {
            if (kind == Kind::StartObject) form_ = Form::Object;
            else if (kind == Kind::StartArray) form_ = Form::Array;
            else return fail("expected an object or an array");
            return true;
        }
        std::size_t field = 0;
        if (form_ == Form::Object) {
            field = next_field_;
        } else {
            // The index moves on with each element taken, so a seventh one finds it at 6 and is
            // refused.
            if (array_index_ >= FIELD_NAMES.size()) return fail("array longer than six elements");
            field = array_index_++;
        }
        return store(field, kind, number, text);
    }

    bool store(std::size_t field, Kind kind, std::uint64_t number, json::string_t* text) {
        if (field == SCHEMA) {
            // Negative and fractional numbers arrive as Scalar and fail on the kind; 4294967295 is
            // the last value that passes, so the cast below loses nothing.
            if (kind != Kind::Unsigned || number > UINT32_MAX) return fail("schema must be an integer 0..4294967295");
            release_.schema = static_cast<std::uint32_t>(number);
            return true;
        }
        if (field == NOTES) {
            if (kind != Kind::StartArray) return fail("notes must be an array");
            // Only the opening is seen here; the strings follow as later events, which value()
            // appends while the flag is set.
            in_notes_ = true;
            return true;
        }
        if (kind != Kind::String) return fail("member \"" + std::string(FIELD_NAMES[field]) + "\" must be a string");
        // Indexed by field, 1 to 4 at this point: schema and notes have returned above, so the
        // null slot is not reached.
        std::string* slots[] = {nullptr, &release_.product, &release_.channel, &release_.platform, &release_.version};
        *slots[field] = std::move(*text);
        return true;
    }

    bool end() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        if (in_notes_) {
            in_notes_ = false;
            return true;
        }
        // Skipped containers and notes have returned above and store() takes no other container,
        // so this is the outermost one closing. An object with only "schema" has one bit of six
        // set and fails.
        if (form_ == Form::Object && !seen_.all()) return fail("a member is missing");
        if (form_ == Form::Array && array_index_ != FIELD_NAMES.size()) return fail("array shorter than six elements");
        complete_ = true;
        return true;
    }

    enum class Form { None, Object, Array };

    Release release_;
    Form form_ = Form::None;
    std::bitset<6> seen_;         // object form: members met so far
    std::size_t next_field_ = 0;  // object form: the member whose value comes next
    std::size_t array_index_ = 0;  // array form: the element that comes next
    bool skip_next_ = false;       // the next value belongs to an unknown member
    std::size_t skip_depth_ = 0;   // open containers inside a skipped value
    bool in_notes_ = false;
    // Set only when the outermost container closes with all its fields met.
    bool complete_ = false;
    std::string error_;
};

}  // namespace

std::expected<Release, std::string> read_release(std::string_view body) {
    // The library's lexer would skip a byte-order mark; the feed is plain JSON text.
    if (body.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("byte-order mark"));
    // The lexer takes a NUL byte for the end of input and would ignore whatever follows it.
    if (body.find('\0') != std::string_view::npos) return std::unexpected(std::string("NUL byte"));
    ReleaseSax sax;
    bool ok = false;
    try {
        // Strict mode makes text after the record an error instead of leaving it unread.
        ok = json::sax_parse(body.begin(), body.end(), &sax, json::input_format_t::json, /*strict=*/true);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    auto release = sax.result();
    // Both tests count: with text after a whole record, the record is already complete when the
    // parse fails.
    if (!ok || !release) return std::unexpected(sax.error().empty() ? std::string("not one record") : sax.error());
    return std::move(*release);
}

}  // namespace pralune::update
