#pragma once
// The outcome of one update check and the release record it may carry.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pralune::update {

// The feed record the maker publishes for the latest release; never changed after reading.
struct Release {
    std::uint32_t schema = 0;
    std::string product;
    std::string channel;
    std::string platform;
    std::string version;             // e.g. "v3.2.1 (build 1240)", as the feed gave it
    std::vector<std::string> notes;  // one line per entry

    bool operator==(const Release&) const = default;
};

// Operator-facing failure texts of a check.
inline constexpr std::string_view TEXT_CANNOT_CHECK = "Não foi possível consultar atualizações neste sistema.";
inline constexpr std::string_view TEXT_NO_CONNECTION =
    "Sem conexão com o servidor de atualizações. Tente novamente mais tarde.";
inline constexpr std::string_view TEXT_TOO_LARGE = "Resposta de atualização excedeu o limite.";
inline constexpr std::string_view TEXT_INVALID_FEED = "Feed de atualização inválido.";
inline constexpr std::string_view TEXT_INCOMPATIBLE = "Feed incompatível com este software.";
inline constexpr std::string_view TEXT_BAD_PUBLISHED_VERSION = "Versão publicada inválida.";
inline constexpr std::string_view TEXT_BAD_LOCAL_VERSION = "Versão local inválida.";

struct UpdateStatus {
    struct UpToDate {
        bool operator==(const UpToDate&) const = default;
    };
    struct NewerAvailable {
        Release release;
        bool operator==(const NewerAvailable&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<UpToDate, NewerAvailable, Failed> value;

    static UpdateStatus up_to_date() { return {UpToDate{}}; }
    static UpdateStatus newer(Release release) { return {NewerAvailable{std::move(release)}}; }
    static UpdateStatus failed(std::string_view message) { return {Failed{std::string(message)}}; }

    bool is_up_to_date() const { return std::holds_alternative<UpToDate>(value); }
    // The newer release, or null.
    const Release* newer_release() const {
        const auto* n = std::get_if<NewerAvailable>(&value);
        return n ? &n->release : nullptr;
    }
    // The failure text, or null.
    const std::string* failure() const {
        const auto* f = std::get_if<Failed>(&value);
        return f ? &f->message : nullptr;
    }

    bool operator==(const UpdateStatus&) const = default;
};

}  // namespace pralune::update
