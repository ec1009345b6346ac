// One stream through several stages at once, with the output of the
// single-stage run (RunAligned): the stream of fixed-size buffers is cut
// into pieces of up to kSplitBuffers buffers, each processed by one of
// `threads` workers, each with its own stage (an effect session, or the
// effect with the refinement stage), and the pieces are written in order.
//
// A stage restarted from silence and primed with the PrimeFrames() input
// frames that precede a piece (its output dropped) gives that piece exactly
// the output of the uninterrupted run (stream_stage.h). The engine's only
// other shared state is the process-wide generator of the lifter's silence
// floor, whose draws the workers interleave: with the lifter on the output
// differs from run to run by a few 1e-7.
//
// Memory: 2 threads + 1 pieces in flight, whatever the length. The calling
// thread reads, writes and reports, and transforms pieces with the session
// it passes whenever it has nothing else to do; threads - 1 workers only
// transform, each with a session it makes on its own thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/cli_error.h"
#include "separation/latency.h"
#include "audio/stream_stage.h"

namespace corvane::cli {

// Buffers per piece: an effect session's priming costs two frames per
// piece, 3 % of the piece's 64 frames.
inline constexpr std::int64_t kSplitBuffers = 16;

using SessionFactory = std::function<std::unique_ptr<StreamStage>()>;

// As RunAligned, for a stage in the direct mode: `session` on the calling
// thread and threads - 1 more made by `makeSession` on the workers.
// `expectedFrames` is the input's length when known (else -1): the last
// pieces are then smaller. Returns the number of input frames.
template <typename Sample, typename Read, typename Write, typename Tick>
std::int64_t RunAlignedSplit(StreamStage& session, std::int64_t expectedFrames, int threads,
                             const SessionFactory& makeSession, Read&& read, Write&& write,
                             Tick&& tick) {
  const LatencyPlan& plan = session.Plan();
  const std::int64_t bufferFrames = plan.bufferFrames;
  const std::int64_t latency = plan.latency;
  const std::int64_t primeFrames = session.PrimeFrames();
  const std::size_t bufferSamples = static_cast<std::size_t>(2 * bufferFrames);
  const std::size_t primeSamples = static_cast<std::size_t>(2 * primeFrames);

  enum class State { kFree, kReady, kBusy, kDone };
  struct Piece {
    // Allocated when first filled (a short stream needs few), and not
    // cleared: filling writes every sample a transform reads.
    std::unique_ptr<Sample[]> prime;
    std::unique_ptr<Sample[]> data;
    std::int64_t index = 0;        // piece number, in stream order
    std::int64_t firstBuffer = 0;  // the stream's buffer the piece starts with
    std::int64_t buffers = 0;
    State state = State::kFree;
  };
  std::vector<Piece> pieces(static_cast<std::size_t>(2 * threads) + 1);

  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  std::exception_ptr failure;

  // A piece through a session: restarted, primed with the input before the
  // piece (the first piece starts from silence, like the stream), then the
  // piece's buffers in place.
  auto transform = [&](StreamStage& effect, Piece& piece) {
    effect.Restart();
    if (piece.index > 0)
      effect.Transform(piece.prime.get(), static_cast<std::int32_t>(primeFrames));
    for (std::int64_t b = 0; b < piece.buffers; ++b) {
      effect.Transform(piece.data.get() + static_cast<std::size_t>(b) * bufferSamples);
    }
  };
  // The ready piece that comes first in the stream, or null. Under the lock.
  auto firstReady = [&]() -> Piece* {
    Piece* next = nullptr;
    for (Piece& p : pieces) {
      if (p.state == State::kReady && (next == nullptr || p.index < next->index)) next = &p;
    }
    return next;
  };

  auto work = [&] {
    try {
      std::unique_ptr<StreamStage> own = makeSession();
      std::unique_lock lock(mutex);
      while (true) {
        Piece* next = nullptr;
        changed.wait(lock, [&] { return stop || (next = firstReady()) != nullptr; });
        if (stop) return;
        next->state = State::kBusy;
        lock.unlock();
        transform(*own, *next);
        lock.lock();
        next->state = State::kDone;
        changed.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
    }
  };

  // Stops and joins the workers however this function ends.
  struct Workers {
    std::vector<std::thread> threads;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Workers() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } workers{{}, mutex, changed, stop};
  // The calling thread is one of the `threads`: it transforms too, with
  // `session`, whenever it has nothing to read or write.
  for (int t = 1; t < threads; ++t) workers.threads.emplace_back(work);

  std::vector<Sample> carry(primeSamples, Sample{});  // the input before the next piece
  std::int64_t inputFrames = 0;
  std::int64_t fed = 0;      // stream frames given to pieces so far
  std::int64_t written = 0;  // output frames delivered
  std::int64_t nextRead = 0;
  std::int64_t nextWrite = 0;
  bool ended = false;
  bool finished = false;  // every buffer the stream needs is in a piece

  // Fills a free piece with the next buffers of the stream (the same
  // buffers, the same way, as RunAligned).
  auto fill = [&](Piece& p) {
    if (!p.data) {
      p.prime.reset(new Sample[primeSamples]);
      p.data.reset(new Sample[bufferSamples * static_cast<std::size_t>(kSplitBuffers)]);
    }
    p.index = nextRead;
    p.firstBuffer = fed / bufferFrames;
    p.buffers = 0;
    // Towards a known end the pieces shrink, so that the workers finish
    // close together.
    std::int64_t size = kSplitBuffers;
    if (expectedFrames >= 0) {
      const std::int64_t left =
          (latency + expectedFrames + bufferFrames - 1) / bufferFrames - p.firstBuffer;
      size = std::clamp<std::int64_t>(left / (2 * threads), 2, kSplitBuffers);
    }
    std::copy(carry.begin(), carry.end(), p.prime.get());
    while (p.buffers < size) {
      Sample* buffer = p.data.get() + static_cast<std::size_t>(p.buffers) * bufferSamples;
      std::int64_t filled = 0;
      while (!ended && filled < bufferFrames) {
        const std::int64_t got = read(buffer + 2 * filled, bufferFrames - filled);
        if (got <= 0) {
          ended = true;
        } else {
          filled += got;
          inputFrames += got;
        }
      }
      // RunAligned's test: the output so far covers the whole input.
      const std::int64_t covered =
          std::max<std::int64_t>(0, std::min(fed, latency + inputFrames) - latency);
      if (ended && covered >= inputFrames) {
        finished = true;
        break;
      }
      std::fill(buffer + 2 * filled, buffer + bufferSamples, Sample{});
      ++p.buffers;
      fed += bufferFrames;
    }
    if (p.buffers > 0) {
      // The carry keeps the last primeSamples of the stream, which may reach
      // back past this piece into the ones before it.
      const std::size_t filledSamples = static_cast<std::size_t>(p.buffers) * bufferSamples;
      const Sample* last = p.data.get() + filledSamples;
      if (filledSamples >= primeSamples) {
        std::copy(last - primeSamples, last, carry.begin());
      } else {
        std::copy(carry.begin() + static_cast<std::ptrdiff_t>(filledSamples), carry.end(),
                  carry.begin());
        std::copy(static_cast<const Sample*>(p.data.get()), last,
                  carry.end() - static_cast<std::ptrdiff_t>(filledSamples));
      }
      ++nextRead;
    }
  };

  // Output frame q of the stream belongs to input frame q - latency.
  auto drain = [&](const Piece& p) {
    for (std::int64_t b = 0; b < p.buffers; ++b) {
      const std::int64_t at = (p.firstBuffer + b) * bufferFrames;
      const std::int64_t from = std::max(at, latency + written);
      const std::int64_t to = std::min(at + bufferFrames, latency + inputFrames);
      if (to > from) {
        write(p.data.get() + static_cast<std::size_t>(b) * bufferSamples + 2 * (from - at),
              to - from);
        written += to - from;
      }
    }
    ++nextWrite;
  };

  std::unique_lock lock(mutex);
  while (true) {
    if (failure) std::rethrow_exception(failure);
    Piece* free = nullptr;
    Piece* done = nullptr;
    for (Piece& p : pieces) {
      if (p.state == State::kFree && free == nullptr) free = &p;
      if (p.state == State::kDone && p.index == nextWrite) done = &p;
    }
    if (done != nullptr) {
      lock.unlock();
      drain(*done);
      lock.lock();
      done->state = State::kFree;
    } else if (!finished && free != nullptr) {
      lock.unlock();
      fill(*free);
      const bool go = tick(inputFrames);
      lock.lock();
      if (free->buffers > 0) {
        free->state = State::kReady;
        changed.notify_all();
      }
      if (!go) throw Interrupted();
    } else if (finished && nextWrite == nextRead) {
      break;
    } else if (Piece* ready = firstReady()) {
      ready->state = State::kBusy;
      lock.unlock();
      transform(session, *ready);
      lock.lock();
      ready->state = State::kDone;
    } else {
      changed.wait(lock);
    }
  }
  return inputFrames;
}

}  // namespace corvane::cli
