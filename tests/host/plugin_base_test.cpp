/*
 * Tests the plug-in base object and the effect registration, using a probe effect that records the
 * hooks the base calls and an editor that only counts invalidations. RawFormat lays out the raw
 * wave-format bytes the base reads, at any offset, so that the reading of tag, channels, rate and
 * bits is checked apart from the other fields. The registration is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "host/plugin_base.h"
#include "host/registration.h"

using namespace corvane;

namespace {

// The smallest effect: records the hooks the base object calls.
class ProbeEffect : public TDelphiDirectXPluginBase {
 public:
  std::int32_t TransformInPlace(void*, std::int32_t) override { return 0; }
  void EditorConnected() override { ++connected; }
  void ParameterChanged(std::int32_t index, float value) override {
    // Reads the store inside the hook, so the test can show that the value is stored before
    // ParameterChanged runs.
    changes.push_back({index, value, ParamValue(index)});
  }
  void EditorReleased(TEditorWindow* editor) override { released.push_back(editor); }
  struct Change {
    std::int32_t index;
    float value;
    float stored;
  };
  int connected = 0;
  std::vector<TEditorWindow*> released;
  std::vector<Change> changes;
};

class NullEditor : public TEditorWindow {
 public:
  std::int32_t ClientWidth() const override { return 1; }
  std::int32_t ClientHeight() const override { return 1; }
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}
  bool SetParentWindow(std::intptr_t) override { return true; }
  void SetPosition(std::int32_t, std::int32_t) override {}
  std::intptr_t WindowHandle() override { return 0; }
  void InvalidateChildren() override { ++invalidated; }
  int invalidated = 0;
};

std::vector<unsigned char> RawFormat(int tag, int channels, int rate, int bits,
                                     std::size_t offset) {
  // The 0xAA filler makes the fields that are never set hold garbage rather than zeros, so a
  // reader that used them would be caught.
  std::vector<unsigned char> raw(offset + 18, 0xAA);  // garbage in the fields that are not read
  unsigned char* p = raw.data() + offset;
  // Each field is written byte by byte, low byte first, so the layout does not depend on the
  // machine's byte order.
  p[0] = tag & 0xFF;
  p[1] = (tag >> 8) & 0xFF;
  p[2] = channels & 0xFF;
  p[3] = (channels >> 8) & 0xFF;
  for (int i = 0; i < 4; ++i) p[4 + i] = (rate >> (8 * i)) & 0xFF;
  p[14] = bits & 0xFF;
  p[15] = (bits >> 8) & 0xFF;
  return raw;
}

}  // namespace

TEST(PluginBase, ReadsTheFourFieldsAtTheirOffsetsWhateverTheAlignment) {
  // At offsets 1 and 3 the 16- and 32-bit fields sit at odd addresses, so the reader has to
  // assemble them from bytes.
  for (std::size_t offset : {0u, 1u, 3u}) {
    const auto raw = RawFormat(1, 2, 96000, 16, offset);
    const TWaveFormatInfo info = ReadWaveFormat(raw.data() + offset);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 96000);
  }
  struct Case {
    int tag, bits, kind;
  };
  // Among these cases, tag 3 with 32 bits gives kind 1 and tag 1 with 16 bits gives kind 2; every
  // other pair gives 0, including tags 0 and 0xFFFE.
  for (const Case c : {Case{3, 32, 1}, Case{1, 16, 2}, Case{3, 16, 0}, Case{1, 24, 0},
                       Case{1, 32, 0}, Case{0xFFFE, 16, 0}, Case{0, 16, 0}}) {
    const auto raw = RawFormat(c.tag, 2, 44100, c.bits, 0);
    EXPECT_EQ(ReadWaveFormat(raw.data()).kind, c.kind) << c.tag << "/" << c.bits;
  }
}

TEST(PluginBase, BaseAcceptsMonoOnlyAndNeverZeroChannels) {
  ProbeEffect e;
  struct Case {
    int tag, channels, bits;
    std::int32_t result;
  };
  // Whatever the tag, one channel returns -1 and any other count returns 0, so by default the base
  // takes mono only.
  for (const Case c : {Case{1, 1, 16, -1}, Case{3, 1, 32, -1}, Case{1, 2, 16, 0}, Case{3, 2, 32, 0},
                       Case{1, 0, 16, 0}, Case{1, 3, 16, 0}}) {
    const auto raw = RawFormat(c.tag, c.channels, 44100, c.bits, 0);
    EXPECT_EQ(e.CheckInputFormat(raw.data()), c.result) << c.channels << " channels";
  }
  e.SetSupportedChannels(0xFF);  // even when every bit is set
  const auto zero = RawFormat(1, 0, 44100, 16, 0);
  EXPECT_EQ(e.CheckInputFormat(zero.data()), 0);
  // Setting any format is accepted and remembered unchecked.
  const auto odd = RawFormat(7, 5, 12345, 8, 0);
  EXPECT_EQ(e.SetInputFormat(odd.data()), 0);
  EXPECT_EQ(e.SampleKind(), 0);
  EXPECT_EQ(e.Channels(), 5);
  EXPECT_EQ(e.SampleRate(), 12345);
}

TEST(PluginBase, ParametersDirtyFlagAndEditorNotices) {
  ProbeEffect e;
  EXPECT_EQ(e.GetParamsDirty(), 0);
  EXPECT_EQ(e.SetParameter(3, 0.7f), 0);
  EXPECT_EQ(e.GetParameter(3), 0.7f);
  // Once set, the dirty flag reads back as -1 rather than 1.
  EXPECT_EQ(e.GetParamsDirty(), -1);
  EXPECT_TRUE(e.changes.empty());  // no editor, no notice

  // Any nonzero value sets the flag, which reads back as -1; only zero clears it.
  e.SetParamsDirty(5);
  EXPECT_EQ(e.GetParamsDirty(), -1);
  e.SetParamsDirty(0);
  EXPECT_EQ(e.GetParamsDirty(), 0);
  e.SetParamValue(4, 0.1f);
  EXPECT_EQ(e.GetParamsDirty(), -1);

  NullEditor editor;
  // A null editor does not count as a connection, so EditorConnected is not called.
  e.ConnectEditor(nullptr);
  EXPECT_EQ(e.connected, 0);
  e.ConnectEditor(&editor);
  EXPECT_EQ(e.connected, 1);
  e.SetParameter(20, 0.3f);
  ASSERT_EQ(e.changes.size(), 1u);
  EXPECT_EQ(e.changes[0].index, 20);
  EXPECT_EQ(e.changes[0].stored, 0.3f);  // the hook sees the new value
  e.FocusEditor();
  EXPECT_EQ(editor.invalidated, 1);
  // TakeEditor hands the editor back and detaches it, so the SetParameter that follows sends no
  // notice.
  EXPECT_EQ(e.TakeEditor(), &editor);
  e.SetParameter(1, 0.2f);
  EXPECT_EQ(e.changes.size(), 1u);
}

TEST(PluginBase, AnEditorIsReleasedWhenReplacedDisconnectedOrTaken) {
  ProbeEffect e;
  NullEditor a, b;
  e.ConnectEditor(&a);
  // Reconnecting the editor already held releases nothing, while a different editor or null
  // releases the held one first.
  e.ConnectEditor(&a);  // the same editor again: still the effect's
  EXPECT_TRUE(e.released.empty());
  e.ConnectEditor(&b);
  EXPECT_EQ(e.released, std::vector<TEditorWindow*>{&a});
  e.ConnectEditor(nullptr);
  EXPECT_EQ(e.released, (std::vector<TEditorWindow*>{&a, &b}));
  EXPECT_EQ(e.TakeEditor(), nullptr);  // nothing held: nothing released
  e.ConnectEditor(&a);
  EXPECT_EQ(e.TakeEditor(), &a);
  EXPECT_EQ(e.released, (std::vector<TEditorWindow*>{&a, &b, &a}));
  EXPECT_EQ(e.Editor(), nullptr);
}

TEST(PluginBase, IndicesOutsideTheStoreAreRefused) {
  ProbeEffect e;
  e.SetParamsDirty(0);
  // The store holds indices 0 to 31. For each index here, SetParameter returns nonzero,
  // GetParameter reads 0, and SetParamValue neither stores a value nor sets the dirty flag.
  for (std::int32_t index : {-1, 32, 1000, INT32_MIN}) {
    EXPECT_NE(e.SetParameter(index, 1.0f), 0) << index;
    EXPECT_EQ(e.GetParameter(index), 0.0f);
    e.SetParamValue(index, 1.0f);
  }
  EXPECT_EQ(e.GetParamsDirty(), 0);
  EXPECT_EQ(e.SetParameter(31, 2.0f), 0);
  EXPECT_EQ(e.GetParameter(31), 2.0f);
}

// Each RegisterEffect replaces all six strings of the one record, and ReleaseRegistration empties
// them and makes EffectRegistered false.
TEST(Registration, LastRegistrationWinsAndReleaseForgetsIt) {
  RegisterEffect("A", "a", "a.htm", "A_Page", "{00000000-0000-0000-0000-000000000001}",
                 "{00000000-0000-0000-0000-000000000002}", nullptr, nullptr);
  RegisterEffect("B", "b", "b.htm", "B_Page", "{00000000-0000-0000-0000-000000000003}",
                 "{00000000-0000-0000-0000-000000000004}", nullptr, nullptr);
  const TEffectRegistration& r = EffectRegistration();
  EXPECT_TRUE(EffectRegistered());
  EXPECT_EQ(r.Name, "B");
  EXPECT_EQ(r.Description, "b");
  EXPECT_EQ(r.HelpFile, "b.htm");
  EXPECT_EQ(r.PropertiesName, "B_Page");
  EXPECT_EQ(r.EffectCLSID, "{00000000-0000-0000-0000-000000000003}");
  EXPECT_EQ(r.PropertiesCLSID, "{00000000-0000-0000-0000-000000000004}");
  ReleaseRegistration();
  EXPECT_FALSE(EffectRegistered());
  EXPECT_EQ(EffectRegistration().Name, "");
}
