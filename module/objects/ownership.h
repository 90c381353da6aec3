// Which document owns a direct object, and the moves of values between
// documents: the foreign check, adoption into a document, and making a value
// an indirect object of a document.
#pragma once

#include <string>

#include "locks.h"

// Holds unowned_container_lock from the first time an operation needs it
// until the operation ends.
class UnownedLockFlag {
 public:
  UnownedLockFlag() = default;
  UnownedLockFlag(const UnownedLockFlag &) = delete;
  UnownedLockFlag &operator=(const UnownedLockFlag &) = delete;
  ~UnownedLockFlag() { release_unowned_lock(held_); }
  void take() {
    if (!held_)
      take_unowned_lock(held_, true);
  }

 private:
  bool held_ = false;
};

// The owning document while it is still registered, else null.
QPDF *registered_owner(const QPDFObjectHandle &h);
bool is_scalar_type(const QPDFObjectHandle &h);
bool is_unowned_direct(const QPDFObjectHandle &h);
void register_live_handle(QpdfEntry &entry, const QPDFObjectHandle &h);

QPDFObjectHandle adopt_value(QPDF *target, QpdfEntry *entry, QPDFObjectHandle h, int depth,
                             UnownedLockFlag &flag);
void adopt_children(QPDF *target, QpdfEntry *entry, QPDFObjectHandle container, int depth,
                    UnownedLockFlag &flag);
// The foreign check, then adoption of a value about to be stored.
QPDFObjectHandle adopt_for_insert(QPDF *target, const QPDFObjectHandle &h);
// Adopts the direct parts of a container (not the container itself).
void adopt_into(QPDF *target, const QPDFObjectHandle &container);

// Refuses a value that is, or holds, an object of another registered document.
void check_not_foreign(QPDF *target, const QPDFObjectHandle &h, UnownedLockFlag &flag);
void check_not_foreign(QPDF *target, const QPDFObjectHandle &h);
// Refuses to make a direct container of another document indirect.
void check_make_indirect(const QPDFObjectHandle &h, QPDF *target);
// A new indirect object of target made of a direct value.
QPDFObjectHandle make_indirect_checked(QPDF *target, const QPDFObjectHandle &h);
