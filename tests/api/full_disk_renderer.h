// A renderer whose output is the full device, so that every write comes out
// short.
#ifndef ZORVANGEL_TESTS_API_FULL_DISK_RENDERER_H_
#define ZORVANGEL_TESTS_API_FULL_DISK_RENDERER_H_

#include <cstdio>
#include <utility>

namespace zorvangel {

template <class Renderer>
class FullDisk : public Renderer {
 public:
  template <class... Args>
  explicit FullDisk(Args &&...args) : Renderer(std::forward<Args>(args)...) {
    if (this->out_stream != nullptr) {
      fclose(this->out_stream);
    }
    this->out_stream = fopen("/dev/full", "wb");
    if (this->out_stream != nullptr) {
      setvbuf(this->out_stream, nullptr, _IONBF, 0);
    }
  }
  // False where there is no /dev/full.
  bool has_stream() const { return this->out_stream != nullptr; }
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_API_FULL_DISK_RENDERER_H_
