/*
 * Measures a processed excerpt against its aligned output and writes the comparison as a PNG. Two
 * SlidingWindow readers advance in lockstep, one hop at a time. Each step's windows go through one
 * ShortTimePower, and RowBands folds each spectrum into logarithmic rows, which are summed into
 * that step's column. WriteSeparationMap lays out the picture first, because the plot's pixel size
 * sets the grid that is measured.
 */
#include "separation/separation_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/audio_file.h"
#include "commands/cli_error.h"
#include "batch/interrupt.h"
#include "platform/ui/raster/png_file.h"
#include "separation/short_time_power.h"

namespace corvane::cli {
namespace {

// The bottom of the frequency axis; at sample rates of 100 Hz or less no cell is measured.
constexpr double kLowestHz = 50.0;

// A window of `size` stereo frames sliding over a file in steps, centred on
// frame step * hop: silence before the start and after `frames` frames.
class SlidingWindow {
 public:
  SlidingWindow(const std::string& path, std::int64_t skip, std::int64_t frames, int size)
      : in_(path),
        remaining_(frames),
        size_(size),
        buffer_(2 * static_cast<std::size_t>(size), 0.0f) {
    if (in_.Channels() != 2) throw FileError(path + " is not a stereo file.");
    in_.Skip(skip);
    // Leaves the front half silent and reads the back half, so step 0 is centred on the excerpt's
    // first frame.
    Fill(static_cast<std::size_t>(size / 2), static_cast<std::size_t>(size - size / 2));
  }

  const float* Data() const { return buffer_.data(); }

  // Slides the kept frames to the front and reads the freed tail; a hop of a whole window or more
  // replaces everything.
  void Advance(int hop) {
    const auto h = static_cast<std::size_t>(std::min(hop, size_));
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(2 * h), buffer_.end(), buffer_.begin());
    Fill(static_cast<std::size_t>(size_) - h, h);
  }

 private:
  // Reads `count` frames into the window from frame `at`, silence past the end.
  void Fill(std::size_t at, std::size_t count) {
    float* data = buffer_.data() + 2 * at;
    std::size_t done = 0;
    // Stops at the excerpt's end or when the file gives nothing more; the rest is zeroed, so a
    // truncated file is padded with silence.
    while (done < count && remaining_ > 0) {
      const std::int64_t want =
          std::min<std::int64_t>(static_cast<std::int64_t>(count - done), remaining_);
      const std::int64_t got = in_.Read(data + 2 * done, want);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
      remaining_ -= got;
    }
    std::fill(data + 2 * done, data + 2 * count, 0.0f);
  }

  AudioInput in_;
  std::int64_t remaining_;
  int size_;
  std::vector<float> buffer_;
};

// The power of each row's band from one frame's bins: the bins' powers are
// spread evenly over their width (bin j spans (j - 1/2) to (j + 1/2) bin
// spacings), so a row narrower than a bin takes its share of that bin.
class RowBands {
 public:
  RowBands(int rows, int bins, double binHz, double lowHz, double highHz)
      : bins_(bins), prefix_(static_cast<std::size_t>(bins) + 1) {
    edges_.resize(static_cast<std::size_t>(rows) + 1);
    for (int r = 0; r <= rows; ++r) {
      // The edges are log-spaced: from 50 Hz to 22050 Hz in 600 rows, each edge is 441^(1/600),
      // about 1.0102, times the one below.
      const double hz = lowHz * std::pow(highHz / lowHz, static_cast<double>(r) / rows);
      // At 44100 Hz with 4096-point windows a bin is about 10.77 Hz, so 50 Hz sits 5.14 bins from
      // the lower edge of bin 0 and 22050 Hz sits at 2048.5, the top of the last bin.
      edges_[static_cast<std::size_t>(r)] =
          hz / binHz + 0.5;  // in bins from the lower edge of bin 0
    }
  }

  void Add(const std::vector<double>& power, double* rowsOut) {
    // A prefix sum makes each row's power the difference of two cumulative powers, however many
    // bins the row spans.
    prefix_[0] = 0.0;
    for (int j = 0; j < bins_; ++j)
      prefix_[static_cast<std::size_t>(j) + 1] =
          prefix_[static_cast<std::size_t>(j)] + power[static_cast<std::size_t>(j)];
    double below = Cumulative(edges_[0], power);
    for (std::size_t r = 0; r + 1 < edges_.size(); ++r) {
      const double above = Cumulative(edges_[r + 1], power);
      rowsOut[r] += std::max(0.0, above - below);
      below = above;
    }
  }

 private:
  // The power below a position is the whole bins beneath it plus the covered fraction of its own
  // bin, so 5.14 gives bins 0 to 4 plus 0.14 of bin 5.
  double Cumulative(double position, const std::vector<double>& power) const {
    const double p = std::clamp(position, 0.0, static_cast<double>(bins_));
    const auto whole = static_cast<std::size_t>(std::min(static_cast<int>(p), bins_ - 1));
    return prefix_[whole] + power[whole] * (p - static_cast<double>(whole));
  }

  int bins_;
  std::vector<double> edges_;
  std::vector<double> prefix_;
};

}  // namespace

// Both sides of the first 'x' must parse completely as decimals, so '1200x600px' or ' 1200x600'
// give none, as do sizes outside the drawable range.
std::optional<MapSize> ParseMapSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  MapSize size;
  const std::string_view w = text.substr(0, x);
  const std::string_view h = text.substr(x + 1);
  const auto a = std::from_chars(w.data(), w.data() + w.size(), size.width);
  const auto b = std::from_chars(h.data(), h.data() + h.size(), size.height);
  if (w.empty() || h.empty() || a.ec != std::errc() || a.ptr != w.data() + w.size() ||
      b.ec != std::errc() || b.ptr != h.data() + h.size()) {
    return std::nullopt;
  }
  if (size.width < kMinMapWidth || size.width > kMaxMapWidth || size.height < kMinMapHeight ||
      size.height > kMaxMapHeight) {
    return std::nullopt;
  }
  return size;
}

int MapWindowSize(std::int64_t sampleRate) {
  if (sampleRate <= 50000) return 4096;
  if (sampleRate <= 100000) return 8192;
  return 16384;
}

MapCells MeasureSeparation(const MapJob& job, int columns, int rows) {
  // Opened only for its sample rate, which sets the top frequency, the time axis and the window.
  AudioInput probe(job.input);
  const std::int64_t rate = probe.SampleRate();
  MapCells cells;
  cells.columns = columns;
  cells.rows = rows;
  cells.lowHz = kLowestHz;
  cells.highHz = static_cast<double>(rate) / 2.0;
  cells.startSeconds = static_cast<double>(job.startFrame) / static_cast<double>(rate);
  cells.seconds = static_cast<double>(job.frames) / static_cast<double>(rate);
  const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  cells.input.assign(count, 0.0);
  cells.output.assign(count, 0.0);
  // With no excerpt, no plot or no band above 50 Hz, the zeroed cells are returned unmeasured.
  if (job.frames <= 0 || columns <= 0 || rows <= 0 || cells.highHz <= cells.lowHz) return cells;

  const int size = MapWindowSize(rate);
  // A quarter window apart, closer when the file is short, so that every
  // column gets at least two frames.
  const int hop =
      static_cast<int>(std::clamp<std::int64_t>(job.frames / (2 * columns), 1, size / 4));
  // For 441000 frames and 1000 columns the hop is 441000 / 2000 = 220, under the 1024 cap of a
  // 4096-point window, giving ceil(441000 / 220) = 2005 steps, about two per column.
  const std::int64_t steps = (job.frames + hop - 1) / hop;

  SlidingWindow in(job.input, job.startFrame, job.frames, size);
  // The output is read from its own start, since it is aligned with the excerpt.
  SlidingWindow out(job.output, 0, job.frames, size);
  ShortTimePower spectrum(size);
  RowBands bands(rows, spectrum.Bins(), static_cast<double>(rate) / size, cells.lowHz,
                 cells.highHz);
  std::vector<double> inRows(static_cast<std::size_t>(rows));
  std::vector<double> outRows(static_cast<std::size_t>(rows));
  std::vector<int> hits(static_cast<std::size_t>(columns), 0);
  for (std::int64_t step = 0; step < steps; ++step) {
    if (step % 64 == 0 && InterruptRequested()) throw Interrupted();
    std::fill(inRows.begin(), inRows.end(), 0.0);
    std::fill(outRows.begin(), outRows.end(), 0.0);
    bands.Add(spectrum.Power(in.Data()), inRows.data());
    bands.Add(spectrum.Power(out.Data()), outRows.data());
    // The column of the step's window centre, scaled from frames to columns: in the example, step
    // 1000 (frame 220000) goes to column 498.
    const auto column = static_cast<std::size_t>(
        std::min<std::int64_t>(columns - 1, step * hop * columns / job.frames));
    ++hits[column];
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      cells.input[r * static_cast<std::size_t>(columns) + column] += inRows[r];
      cells.output[r * static_cast<std::size_t>(columns) + column] += outRows[r];
    }
    in.Advance(hop);
    out.Advance(hop);
  }
  // A column no frame landed in (only in the shortest files) shows its left
  // neighbour.
  for (std::size_t c = 1; c < hits.size(); ++c) {
    // Step 0 always lands in column 0 and the scan runs left to right, so a run of empty columns
    // repeats the last measured one.
    if (hits[c] > 0) continue;
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      cells.input[r * static_cast<std::size_t>(columns) + c] =
          cells.input[r * static_cast<std::size_t>(columns) + c - 1];
      cells.output[r * static_cast<std::size_t>(columns) + c] =
          cells.output[r * static_cast<std::size_t>(columns) + c - 1];
    }
  }
  return cells;
}

void WriteSeparationMap(const MapJob& job, SafeOutput& out) {
  const MapLayout layout = LayOutMap(job.size.width, job.size.height);
  const MapCells cells = MeasureSeparation(job, layout.plot.Width(), layout.plot.Height());
  platform::TBitmap picture;
  DrawSeparationMap(cells, layout, MapText{job.title, job.isolate, job.refined}, picture);
  // A nonzero result is an error number; the picture is committed only after a successful write.
  if (const int error = platform::WritePng(picture, out.Descriptor())) {
    throw FileError(out.FinalPath() + " could not be written: " + std::strerror(error) + ".");
  }
  out.Commit();
}

}  // namespace corvane::cli
