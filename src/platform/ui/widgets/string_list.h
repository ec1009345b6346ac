// A list of strings with a change notice, fired after every change.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/widgets/component.h"

namespace corvane::platform {

class TStringList : public TObject {
 public:
  // Window thread.
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // Empty text for an index outside the list.
  const std::string& Strings(int i) const;
  void SetString(int i, const std::string& s);
  void Add(const std::string& s);
  void Insert(int i, const std::string& s);
  void Delete(int i);
  void Clear();
  // Copies the entries of another list; one change notice.
  void Assign(const TStringList& other);
  const std::vector<std::string>& Items() const { return items_; }

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::vector<std::string> items_;
};

}  // namespace corvane::platform
