/*
 * Runs the render thread: it makes and binds an engine, then takes commands from one channel and
 * sends an answer for each into another. serve() turns a command into the matching engine call and
 * wraps the outcome with the command's generation. The work lock is taken anew for each command
 * and held until the answer is sent. The loop ends when the command channel does, and the engine
 * is released before the channel ends in `args`.
 */
#include "render_engine/render_worker.h"

#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/threads.h"
#include "render_engine/gpu_pdfium_engine.h"
#include "render_engine/pdfium_engine.h"

namespace pralune {

platform::PoisonableMutex PDFIUM_WORK_LOCK;

namespace {

std::uint64_t generation_of(const RenderCommand& command) {
    return std::visit([](const auto& c) { return c.generation; }, command);
}

// Takes the command by value so that the visitor can bind to it as non-const; an engine error
// becomes a Failed with the same generation.
RenderResult serve(PdfEngine& engine, RenderCommand command) {
    using namespace render_command;
    using namespace render_result;
    struct Visitor {
        PdfEngine& engine;
        RenderResult operator()(OpenDocument& c) {
            auto count = engine.open_document(c.path);
            if (!count) return Failed{std::move(count.error()), c.generation};
            return DocumentOpened{c.generation, *count};
        }
        RenderResult operator()(CloseDocument& c) {
            engine.close_document();
            return DocumentClosed{c.generation};
        }
        RenderResult operator()(RenderPage& c) {
            // The engine gets the low 32 bits while the answer repeats the full width: 4294967297
            // is drawn 1 pixel wide but answered as 4294967297.
            auto image = engine.render_page(c.page, static_cast<std::uint32_t>(c.width));
            if (!image) return Failed{std::move(image.error()), c.generation};
            return PageRendered{c.generation, c.page, c.width, std::move(*image)};
        }
        RenderResult operator()(ExtractText& c) {
            auto text = engine.extract_page_text(c.page);
            if (!text) return Failed{std::move(text.error()), c.generation};
            return PageText{c.generation, c.page, std::move(*text)};
        }
    };
    return std::visit(Visitor{engine}, command);
}

}  // namespace

std::unique_ptr<PdfEngine> make_pdfium_engine(bool gpu) {
    if (gpu) return std::make_unique<GpuPdfiumEngine>();
    return std::make_unique<PdfiumEngine>();
}

void render_worker(RenderWorkerArgs args) { render_worker(std::move(args), make_pdfium_engine, PDFIUM_WORK_LOCK); }

void start_render_worker(RenderWorkerArgs args) {
    // std::function needs a copyable body; the channel ends are move-only.
    auto owned = std::make_shared<RenderWorkerArgs>(std::move(args));
    platform::spawn_detached([owned] {
        // Pages are rendered ahead of need: a page turn's picture takes the processor first.
        if (auto lowered = platform::run_in_background(); !lowered) {
            platform::log_warn("[pralune::render] The render worker runs at the normal priority: " + lowered.error());
        }
        // Moves the channel ends out of the shared holder, so they close when render_worker()
        // returns and do not wait for the thread's body to be destroyed.
        render_worker(std::move(*owned));
    });
}

void render_worker(RenderWorkerArgs args, const PdfEngineFactory& make_engine,
                   platform::PoisonableMutex& work_lock) {
    // An empty factory or a null engine is treated like a failed binding, so the other side still
    // gets its one message.
    std::unique_ptr<PdfEngine> engine = make_engine ? make_engine(args.gpu) : nullptr;
    // Binding takes the library's own init lock, not the work lock; commands wait meanwhile.
    auto bound = engine ? engine->bind() : std::expected<void, std::string>(std::unexpect, "Failed to bind to PDFium");
    if (!bound) {
        (void)args.result_sender.send(render_result::Failed{std::move(bound.error()), std::nullopt});
        engine.reset();
        return;
    }

    while (auto command = args.command_receiver.recv()) {
        auto guard = work_lock.lock();
        // A poisoned lock does not end the worker: each command is still taken from the queue and
        // answered with a failure, so no sender is left without a result.
        if (!guard) {
            (void)args.result_sender.send(render_result::Failed{
                "PDFIUM_WORK_LOCK poisoned: " + guard.error(), generation_of(*command)});
            continue;
        }
        // A failed send means the controller is gone; the queue is still served to the end.
        (void)args.result_sender.send(serve(*engine, std::move(*command)));
    }
    engine.reset();  // the library goes before the channel ends
}

}  // namespace pralune
