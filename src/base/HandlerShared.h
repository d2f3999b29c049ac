// A value that the main code sets and a signal handler reads.
//
// The main code copies each new value into whichever of two buffers is not
// the one published, then publishes it with one atomic store of a pointer
// to that buffer; a handler loads the pointer once and reads what it points
// to. The program has a single thread, so a handler only ever runs in the
// middle of the main code: the buffer being written is never the published
// one, and a handler sees the old value or the new one, whole, or nothing.
#ifndef ZARNOOK_BASE_HANDLERSHARED_H
#define ZARNOOK_BASE_HANDLERSHARED_H

#include <atomic>

template <typename T>
class HandlerShared {
 public:
  // Publishes a copy of `value`; null clears it. Main code only.
  void set(const T* value) {
    if (value == nullptr) {
      current_.store(nullptr);
      return;
    }
    T& spare = current_.load() == &buffers_[0] ? buffers_[1] : buffers_[0];
    spare = *value;
    current_.store(&spare);
  }

  // The value last published, or null; safe inside a signal handler.
  const T* get() const { return current_.load(); }

 private:
  static_assert(std::atomic<const T*>::is_always_lock_free,
                "a signal handler may only read a lock-free atomic");
  T buffers_[2] = {};
  std::atomic<const T*> current_{nullptr};
};

#endif
