#pragma once
// A scripted PdfEngine for worker and controller tests: documents are names with a page
// count, images are tagged with the open document's page count (their height), and every
// call is recorded in a log that outlives the engine.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render_engine/pdf_engine.h"

namespace pralune::test {

struct FakeEngineLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;  // guarded by mutex

    void add(std::string call) {
        {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        changed.notify_all();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Waits until `call` has been recorded.
    bool wait_for(const std::string& call, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            for (const auto& c : calls) {
                if (c == call) return true;
            }
            return false;
        });
    }
};

struct FakeEngineScript {
    std::optional<std::string> bind_error;
    std::map<std::string, std::uint64_t> documents;  // path -> page count
    // Runs inside render_page before the image is made: a gate to hold the worker, or a throw.
    std::function<void(std::uint64_t page)> on_render;
};

class FakePdfEngine : public PdfEngine {
public:
    FakePdfEngine(FakeEngineScript script, std::shared_ptr<FakeEngineLog> log)
        : script_(std::move(script)), log_(std::move(log)) {}
    ~FakePdfEngine() override { log_->add("release"); }

    std::expected<void, std::string> bind() override {
        log_->add("bind");
        if (script_.bind_error) return std::unexpected(*script_.bind_error);
        return {};
    }
    std::expected<std::uint64_t, std::string> open_document(const std::string& path) override {
        log_->add("open " + path);
        open_pages_.reset();
        const auto it = script_.documents.find(path);
        if (it == script_.documents.end()) return std::unexpected("cannot open " + path);
        open_pages_ = it->second;
        return it->second;
    }
    void close_document() override {
        log_->add("close");
        open_pages_.reset();
    }
    std::expected<SharedPageImage, std::string> render_page(std::uint64_t page, std::uint32_t width) override {
        log_->add("render " + std::to_string(page) + " " + std::to_string(width));
        if (script_.on_render) script_.on_render(page);
        if (!open_pages_ || page >= *open_pages_) return std::unexpected("Could not render page " + std::to_string(page));
        auto image = std::make_shared<PageImage>();
        image->width = width;
        image->height = *open_pages_;
        return image;
    }
    std::expected<std::string, std::string> extract_page_text(std::uint64_t page) override {
        log_->add("text " + std::to_string(page));
        if (!open_pages_ || page >= *open_pages_) {
            return std::unexpected("Could not extract text from page " + std::to_string(page));
        }
        return "text of page " + std::to_string(page);
    }

private:
    FakeEngineScript script_;
    std::shared_ptr<FakeEngineLog> log_;
    std::optional<std::uint64_t> open_pages_;
};

}  // namespace pralune::test
