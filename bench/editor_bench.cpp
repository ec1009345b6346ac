// Cost of an editor's life as a shell sees it: create the window (every
// component and picture), connect it to an effect (all sixteen values
// pushed), draw it once, then detach and destroy it. The face plate is
// composed once per process, before the timing starts. Counters:
// "live_kB", the heap the editor holds while it is shown, and
// "face_plate_ms", the wall time of composing the face plate, which the
// first editor of a process pays once.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

#include "editor/corvane_edit_form.h"
#include "editor/editor_pictures.h"
#include "effect/corvane.h"

namespace {

void BM_EditorLifecycle(benchmark::State& state) {
  const auto t0 = std::chrono::steady_clock::now();
  corvane::platform::TBitmap plate;
  corvane::editor::ComposeFacePlate(plate);
  const double facePlateMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  corvane::editor::FacePlate();  // composed before the timing, as the first editor of a process
                                 // does

  corvane::TCorvane effect;
  double liveBytes = 0.0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto* form = new corvane::editor::TCorvaneEditForm();
    effect.ConnectEditor(form);
    form->Update();
    liveBytes = static_cast<double>(mallinfo2().uordblks - before);
    benchmark::DoNotOptimize(form->Bitmap().Pixels().data());
    corvane::TEditorWindow* taken = effect.TakeEditor();
    taken->SetEnabled(false);
    taken->SetVisible(false);
    delete taken;
  }
  state.counters["live_kB"] = liveBytes / 1024.0;
  state.counters["face_plate_ms"] = facePlateMs;
}
BENCHMARK(BM_EditorLifecycle)->Unit(benchmark::kMillisecond);

}  // namespace
