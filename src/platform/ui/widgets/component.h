// The root of the component model: TObject, the TNotifyEvent callback, and
// TComponent with its owner, the components it owns and destroys, and the
// loading, destroying and designing states.
#pragma once

#include <functional>
#include <vector>

namespace corvane::platform {

class TObject {
 public:
  virtual ~TObject() = default;
};

// A bound callback taking the sender (which may be null).
using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject {
 public:
  // A component with an owner must be created with new: the owner deletes
  // it when the owner is destroyed. Window thread, as for all of this layer.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return owned_; }

  bool Loading() const { return loading_; }
  bool Destroying() const { return destroying_; }
  // True only inside a form designer; a running program never sets it.
  bool Designing() const { return designing_; }

  // Loading brackets the streaming of a form's properties; EndLoading calls
  // Loaded.
  void BeginLoading() { loading_ = true; }
  void EndLoading();
  // For form designers and tests that show the design frame.
  void SetDesigning(bool on) { designing_ = on; }

 protected:
  virtual void Loaded() {}
  // Destructors of derived classes call this first.
  void MarkDestroying() { destroying_ = true; }

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> owned_;
  bool loading_ = false;
  bool destroying_ = false;
  bool designing_ = false;
};

}  // namespace corvane::platform
