// Threads against the effect, through the exports, as the header allows
// them: transforms on an audio thread; parameter, read-back and dirty-flag
// calls on a second thread; effects created, given their format, started,
// stopped and freed on a third (the shell's main thread), which also makes
// editors (headless) for effects of its own, connects, clicks, focuses and
// destroys them. Runs for a bounded time (CORVANE_STRESS_SECONDS, default
// 4); built under ThreadSanitizer by `scripts/test.sh --tsan`, where any
// report fails it. Label `stress`.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "corvane/CorvaneX20.h"

namespace {

using Clock = std::chrono::steady_clock;

double StressSeconds() {
  const char* text = std::getenv("CORVANE_STRESS_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 4.0;
  return seconds > 0.0 ? seconds : 4.0;
}

CorvaneWaveFormat Format(bool pcm16, std::uint32_t rate) {
  CorvaneWaveFormat f = {};
  f.wFormatTag = pcm16 ? CORVANE_WAVE_FORMAT_PCM : CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = 2;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = pcm16 ? 16 : 32;
  f.nBlockAlign = static_cast<std::uint16_t>(2 * f.wBitsPerSample / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// An effect the main thread has published to the other two. A user counts
// itself in before it looks at the effect and out when done; the main
// thread takes the effect away and waits for the count to fall to zero
// before it stops and frees it, so nobody uses a freed effect.
struct Slot {
  std::atomic<CorvaneEffect> effect{nullptr};
  std::atomic<bool> pcm16{false};
  std::atomic<int> users{0};
};

template <typename Use>
void WithEffect(Slot& slot, Use&& use) {
  slot.users.fetch_add(1);
  if (CorvaneEffect e = slot.effect.load()) use(e, slot.pcm16.load());
  slot.users.fetch_sub(1);
}

CorvaneEffect NewEffect(bool pcm16, std::uint32_t rate, bool lifter) {
  CorvaneEffect e = DelphiCreateEffect();
  if (e == nullptr) return nullptr;
  const CorvaneWaveFormat f = Format(pcm16, rate);
  EXPECT_EQ(DelphiCheckInputFormat(e, &f), -1);
  EXPECT_EQ(DelphiSetInputFormat(e, &f), 0);
  DelphiSetParameter(e, 9, lifter ? 1.0f : 0.0f);
  EXPECT_EQ(DelphiStartTransform(e), 0);
  return e;
}

void Retire(Slot& slot) {
  CorvaneEffect e = slot.effect.exchange(nullptr);
  while (slot.users.load() != 0) std::this_thread::yield();
  if (e == nullptr) return;
  EXPECT_EQ(DelphiStopTransform(e), 0);
  EXPECT_EQ(DelphiFreeEffect(e), 0);
}

// A headless editor's life on the main thread, on an effect of its own.
void EditorRound(std::mt19937& random) {
  CorvaneEffect e = NewEffect(false, 44100, random() % 2 == 0);
  ASSERT_NE(e, nullptr);
  intptr_t window = 0;
  void* object = nullptr;
  ASSERT_EQ(DelphiCreateEditor(0, 0, &window, &object), 0);
  ASSERT_EQ(DelphiConnectEditor(e, object), 0);
  auto* editor = reinterpret_cast<CorvaneHeadlessEditor*>(window);
  for (int i = 0; i < 4; ++i) {
    DelphiSetParameter(e, static_cast<int32_t>(random() % 16),
                       static_cast<float>(random() % 1000) / 999.0f);
    const int x = static_cast<int>(random() % static_cast<unsigned>(editor->width));
    const int y = static_cast<int>(random() % static_cast<unsigned>(editor->height));
    editor->Mouse(editor, 0, 0, x, y);
    editor->Mouse(editor, 1, 0, x + 3, y - 5);
    editor->Mouse(editor, 2, 0, x + 3, y - 5);
  }
  DelphiFocusEditor(e);
  editor->Pixels(editor);
  EXPECT_EQ(DelphiDestroyEditor(e), 0);
  EXPECT_EQ(DelphiFreeEffect(e), 0);
}

}  // namespace

TEST(ExportsRace, TransformsParametersAndLifecyclesOnThreeThreads) {
  std::array<Slot, 3> slots;
  std::atomic<bool> stop{false};
  std::atomic<long> transforms{0};
  std::atomic<long> parameterCalls{0};

  std::thread audio([&] {
    std::mt19937 random(1);
    std::vector<float> floats(2 * 4096);
    std::vector<std::int16_t> shorts(2 * 4096);
    while (!stop.load()) {
      WithEffect(slots[random() % slots.size()], [&](CorvaneEffect e, bool pcm16) {
        const auto frames = static_cast<int32_t>(1 + random() % 4096);
        for (std::size_t i = 0; i < floats.size(); ++i) {
          floats[i] = 0.3f * std::sin(0.01f * static_cast<float>(i + random() % 7));
          shorts[i] = static_cast<std::int16_t>(floats[i] * 20000.0f);
        }
        void* buffer =
            pcm16 ? static_cast<void*>(shorts.data()) : static_cast<void*>(floats.data());
        EXPECT_EQ(DelphiTransformInPlace(e, buffer, frames), 0);
        if (!pcm16) {
          for (int32_t i = 0; i < 2 * frames; ++i) {
            if (!std::isfinite(floats[static_cast<std::size_t>(i)])) {
              ADD_FAILURE() << "a non-finite sample came out";
              break;
            }
          }
        }
        transforms.fetch_add(1);
      });
    }
  });

  std::thread parameters([&] {
    std::mt19937 random(2);
    const float values[] = {0.0f, 0.25f, 0.5f, 1.0f, NAN, INFINITY, -3.0f, 1e30f};
    while (!stop.load()) {
      WithEffect(slots[random() % slots.size()], [&](CorvaneEffect e, bool) {
        const auto index = static_cast<int32_t>(random() % 34) - 1;
        const float value =
            random() % 2 ? values[random() % 8] : static_cast<float>(random() % 1001) / 1000.0f;
        const int32_t result = DelphiSetParameter(e, index, value);
        EXPECT_EQ(result, index >= 0 && index < 32 ? 0 : 1);
        DelphiGetParameter(e, index);
        DelphiSetParamsDirty(e, static_cast<int32_t>(random() % 2));
        DelphiGetParamsDirty(e);
        parameterCalls.fetch_add(1);
      });
    }
  });

  // The shell's main thread: lifecycles, identity, and editors.
  std::mt19937 random(3);
  const std::uint32_t rates[] = {44100, 48000, 96000, 192000};
  long lifecycles = 0;
  long editors = 0;
  // The first editor of a process composes the face plate, which takes long
  // under a sanitizer: the time runs from after it.
  EditorRound(random);
  ++editors;
  const auto end = Clock::now() + std::chrono::duration<double>(StressSeconds());
  while (Clock::now() < end) {
    Slot& slot = slots[random() % slots.size()];
    Retire(slot);
    const bool pcm16 = random() % 2 == 0;
    CorvaneEffect e = NewEffect(pcm16, rates[random() % 4], random() % 3 == 0);
    ASSERT_NE(e, nullptr);
    slot.pcm16.store(pcm16);
    slot.effect.store(e);
    ++lifecycles;
    char name[64];
    EXPECT_EQ(DelphiEffectName(name, 63), 0);
    if (lifecycles % 10 == 0) {
      EditorRound(random);
      ++editors;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
  }
  stop.store(true);
  audio.join();
  parameters.join();
  for (Slot& slot : slots) Retire(slot);

  EXPECT_GT(transforms.load(), 0);
  EXPECT_GT(parameterCalls.load(), 0);
  EXPECT_GT(lifecycles, 0);
  RecordProperty("transforms", static_cast<int>(transforms.load()));
  RecordProperty("lifecycles", static_cast<int>(lifecycles));
  RecordProperty("editors", static_cast<int>(editors));
}
