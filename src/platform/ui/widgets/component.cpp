/*
 * Keeps each component in its owner's list and deletes owned components when the owner goes,
 * newest first.
 */
#include "platform/ui/widgets/component.h"

#include <algorithm>

namespace corvane::platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  while (!owned_.empty()) {
    TComponent* child = owned_.back();
    owned_.pop_back();
    // Clearing the owner first stops the child's destructor from erasing itself from the list
    // being emptied here.
    child->owner_ = nullptr;
    delete child;
  }
  if (owner_) {
    auto& list = owner_->owned_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::EndLoading() {
  loading_ = false;
  Loaded();
}

}  // namespace corvane::platform
