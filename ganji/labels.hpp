// Label lists of a chart: ordered, duplicates allowed, held inline.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace daon {

// Every label of the chart engine is one of its constant texts (table entries and stem or branch
// names), so a list holds views of them. The lists are short, so they live inside their object:
// building a chart allocates almost nothing. The rules give at most 15 special stars for a pillar
// and at most 7 relation labels or 4 clash partners for a stem or branch.
template <size_t Capacity> class BasicLabelList {
public:
  static constexpr size_t kCapacity = Capacity;
  using value_type = std::string_view;
  using const_iterator = const std::string_view *;

  BasicLabelList() {}
  BasicLabelList(const BasicLabelList &other) { copyFrom(other); }
  BasicLabelList &operator=(const BasicLabelList &other) {
    if (this != &other) copyFrom(other);
    return *this;
  }
  BasicLabelList(std::initializer_list<std::string_view> items)
      : BasicLabelList(items.begin(), items.end()) {}
  template <class It> BasicLabelList(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }

  void push_back(std::string_view label) {
    if (size_ == kCapacity) throw std::length_error("label list is full");
    new (&store_.items[size_++]) std::string_view(label);
    sorted_ = size_ <= 1;
  }
  void emplace_back(std::string_view label) { push_back(label); }
  void clear() {
    size_ = 0;
    sorted_ = true;
  }
  const std::string_view *erase(const_iterator pos) {
    const auto i = static_cast<size_t>(pos - begin());
    auto *items = store_.items;
    std::copy(items + i + 1, items + size_, items + i);
    --size_;
    return items + i;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const { return store_.items[i]; }
  std::string_view back() const { return store_.items[size_ - 1]; }
  const_iterator begin() const { return store_.items; }
  const_iterator end() const { return store_.items + size_; }

  std::vector<std::string> toStrings() const { return {begin(), end()}; }

  // Ascending code point order (UTF-8 byte order: string_view compares its bytes as unsigned char),
  // stable: digit labels come first and Hangul
  // labels in ascending Hangul order, which is what every sorted label list requires. The lists
  // are sorted very often and seldom change in between, so a sorted list is left alone.
  void sort() {
    if (sorted_) return;
    auto *items = store_.items;
    for (size_t i = 1; i < size_; ++i) {
      const std::string_view moving = items[i];
      size_t j = i;
      for (; j > 0 && moving < items[j - 1]; --j) items[j] = items[j - 1];
      items[j] = moving;
    }
    sorted_ = true;
  }

  bool contains(std::string_view label) const { return std::ranges::find(*this, label) != end(); }

  template <size_t M> bool operator==(const BasicLabelList<M> &b) const {
    return std::equal(begin(), end(), b.begin(), b.end());
  }

private:
  void copyFrom(const BasicLabelList &other) {
    size_ = other.size_;
    sorted_ = other.sorted_;
    for (size_t i = 0; i < size_; ++i)
      new (&store_.items[i]) std::string_view(other.store_.items[i]);
  }
  // Only the first size_ entries are ever constructed; charts create thousands of these lists
  // and leaving the rest untouched keeps that cheap.
  union Store {
    Store() {}
    std::string_view items[kCapacity];
  } store_;
  uint8_t size_ = 0;
  bool sorted_ = true;
};

using LabelList = BasicLabelList<16>;   // special stars of a pillar
using RelationList = BasicLabelList<8>; // Hap, Chung, Hyung of a stem or branch

// Lists of free texts (report lines, pillar texts).
using TextList = std::vector<std::string>;

} // namespace daon
