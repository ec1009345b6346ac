#include "platform/ui/widgets/string_list.h"

namespace corvane::platform {

const std::string& TStringList::Strings(int i) const {
  static const std::string empty;
  return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)] : empty;
}

void TStringList::SetString(int i, const std::string& s) {
  if (i < 0 || i >= Count()) return;
  items_[static_cast<std::size_t>(i)] = s;
  Changed();
}

void TStringList::Add(const std::string& s) {
  items_.push_back(s);
  Changed();
}

void TStringList::Insert(int i, const std::string& s) {
  if (i < 0 || i > Count()) return;
  items_.insert(items_.begin() + i, s);
  Changed();
}

void TStringList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  items_.erase(items_.begin() + i);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TStringList::Assign(const TStringList& other) {
  if (&other == this) return;
  items_ = other.items_;
  Changed();
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace corvane::platform
