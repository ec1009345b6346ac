// The editor's place in a GTK 3 host: a widget of the editor's fixed size
// that the host packs into its own window. When GTK gives the widget its
// window on the X server, the owner puts the editor into it as a child
// window; before GTK takes that window away again, the owner removes the
// editor. A timer on the host's main loop calls the owner back every few
// tens of milliseconds (the owner writes changed controls back to the host
// from there).
//
// A host loads a GTK 3 UI only when it runs GTK 3 itself, so the functions
// come from the host's process, looked up by name when the widget is made:
// the plug-in links no toolkit, and a process without GTK 3 (or a GTK 3
// that does not draw on X11) simply gets no widget.
//
// Threads: the host's UI thread (GTK's main thread) only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane::lv2 {

class Gtk3Widget {
 public:
  struct Callbacks {
    // The widget's X11 window exists: put the editor into it. False when
    // the editor could not be made there.
    std::function<bool(std::intptr_t window)> realized;
    // The widget's X11 window is about to go: take the editor out.
    std::function<void()> unrealized;
    // Every `tickMilliseconds` on the host's main loop.
    std::function<void()> tick;
  };

  // Null when the process has no GTK 3, or GTK does not draw on X11.
  static std::unique_ptr<Gtk3Widget> Create(int width, int height, unsigned tickMilliseconds,
                                            Callbacks callbacks);
  // Stops the timer, disconnects the signals and drops our reference; the
  // widget itself goes when the host drops its own.
  ~Gtk3Widget();
  Gtk3Widget(const Gtk3Widget&) = delete;
  Gtk3Widget& operator=(const Gtk3Widget&) = delete;

  // The GtkWidget*, for the host.
  void* Handle() const;

  struct Functions;

 private:
  Gtk3Widget() = default;
  static void OnRealize(void* widget, void* self);
  static void OnUnrealize(void* widget, void* self);
  static int OnTick(void* self);

  const Functions* gtk_ = nullptr;
  void* widget_ = nullptr;
  unsigned long realizeHandler_ = 0;
  unsigned long unrealizeHandler_ = 0;
  unsigned timer_ = 0;
  Callbacks callbacks_;
};

}  // namespace corvane::lv2
