#pragma once
// The render worker: the one thread that talks to the PDF library. It binds its engine,
// then serves commands strictly one at a time in arrival order with exactly one result per
// command, and ends (releasing the engine) once every command sender is gone and the queue
// is empty. Started detached by the application; never joined.
#include <functional>
#include <memory>

#include "platform/channel.h"
#include "platform/poisonable_mutex.h"
#include "render_engine/pdf_engine.h"
#include "render_engine/render_messages.h"

namespace pralune {

// What the worker thread receives and owns.
struct RenderWorkerArgs {
    Sender<RenderResult> result_sender;
    Receiver<RenderCommand> command_receiver;
    bool gpu = false;  // chooses the GPU engine variant
};

// Held by the worker from before each engine call until that command's result is in the
// result channel. Guards no data; it keeps each engine call and its answer indivisible.
extern platform::PoisonableMutex PDFIUM_WORK_LOCK;

// Makes a new, unbound engine; `gpu` is RenderWorkerArgs::gpu.
using PdfEngineFactory = std::function<std::unique_ptr<PdfEngine>(bool gpu)>;

// The engine the interactive program uses: GpuPdfiumEngine when `gpu`, else PdfiumEngine.
std::unique_ptr<PdfEngine> make_pdfium_engine(bool gpu);

// The thread body over the PDFium engine; see the overload below.
void render_worker(RenderWorkerArgs args);

// Starts render_worker(args) on a detached, guarded thread, as the application does once.
void start_render_worker(RenderWorkerArgs args);

// The thread body. A binding failure is answered with one Failed without generation and
// ends the worker without serving any command. `work_lock` is PDFIUM_WORK_LOCK outside tests.
void render_worker(RenderWorkerArgs args, const PdfEngineFactory& make_engine,
                   platform::PoisonableMutex& work_lock = PDFIUM_WORK_LOCK);

}  // namespace pralune
