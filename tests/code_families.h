// What the tests of the conversions share: the families of codes where the
// decoders round (the 16th significant digit), and output buffers with
// guards after them. No test framework here: the fuzzers use it too.
#ifndef VORLASK5_TESTS_CODE_FAMILIES_H
#define VORLASK5_TESTS_CODE_FAMILIES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace code_families {

// Calls add(a) for each magnitude a = (head * 10 + d) * w + tail of `digits`
// digits (16 to 19) that fits in int64: d each of `sixteenths`, w = 10^(digits
// - 16) the weight of the 16th digit, and tail 0, w / 2 and w - 1 (nothing,
// half and all but one after it). `head` holds the first 15 digits. The
// exponent form keeps 15 digits, so these are where it rounds down, to even
// and up.
template <typename Add>
void around_16th_digit(unsigned digits, std::uint64_t head,
                       std::initializer_list<unsigned> sixteenths, Add add) {
  std::uint64_t w = 1;
  for (unsigned k = 16; k < digits; ++k) {
    w *= 10;
  }
  for (const unsigned d : sixteenths) {
    for (const std::uint64_t tail : {std::uint64_t{0}, w / 2, w - 1}) {
      const std::uint64_t a = (head * 10 + d) * w + tail;
      if (a <= std::uint64_t{INT64_MAX}) {
        add(a);
      }
    }
  }
}

// A buffer of `room` items and kGuardItems more after it, all `guard` at the
// start. first_changed(from) is the first item at or after `from` that no
// longer holds the guard (size() when none): a writer that writes past what
// it says it wrote, or past its room, shows there.
template <typename T> class Guarded {
public:
  static constexpr std::size_t kGuardItems = 16;

  Guarded(std::size_t room, T guard) : items_(room + kGuardItems, guard), guard_(guard) {}
  T *data() { return items_.data(); }
  const T *data() const { return items_.data(); }
  T &operator[](std::size_t i) { return items_[i]; }
  const T &operator[](std::size_t i) const { return items_[i]; }
  std::size_t size() const { return items_.size(); }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  std::size_t first_changed(std::size_t from) const {
    for (std::size_t i = from; i < items_.size(); ++i) {
      if (items_[i] != guard_) {
        return i;
      }
    }
    return items_.size();
  }

private:
  std::vector<T> items_;
  T guard_;
};

} // namespace code_families

#endif
