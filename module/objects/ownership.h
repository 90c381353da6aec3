// Which document owns a direct object, and the moves of values between
// documents: the foreign check, adoption into a document, and making a value
// an indirect object of a document.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "locks.h"
#include "nesting.h"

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
// The depth and foreign checks, then adoption of a value about to be stored
// straight into an indirect object of target (or made one).
QPDFObjectHandle adopt_for_insert(QPDF *target, const QPDFObjectHandle &h);
// The same for a value about to be stored into holder, a container of target.
QPDFObjectHandle adopt_for_insert(QPDF *target, const QPDFObjectHandle &holder,
                                  const QPDFObjectHandle &h);
// The same for a value that qpdf stores where it decides (into a tree's
// nodes, say).
QPDFObjectHandle adopt_for_placement(QPDF *target, const QPDFObjectHandle &h);
// Adopts the direct parts of a container (not the container itself).
void adopt_into(QPDF *target, const QPDFObjectHandle &container);

// Refuses a value that is, or holds, an object of another registered document.
void check_not_foreign(QPDF *target, const QPDFObjectHandle &h, UnownedLockFlag &flag);
void check_not_foreign(QPDF *target, const QPDFObjectHandle &h);
// Refuses what is left of a closed document's object that still carries its
// object number (its trailer, once put in an object's place): qpdf would
// copy it, or file it in another document, through the document that is
// gone.
void check_not_left_over(const QPDFObjectHandle &h);
// Refuses to make a direct container of another document indirect.
void check_make_indirect(const QPDFObjectHandle &h, QPDF *target);
// A new indirect object of target made of a direct value.
QPDFObjectHandle make_indirect_checked(QPDF *target, const QPDFObjectHandle &h);
// Refuses an indirect value owned by another document (tree values).
void check_tree_value_owner(const QPDFObjectHandle &h, QPDF *target);

// Read-child adoption: a value read out of a document's container that no
// document owns is adopted into the container's document on the way out.
QPDFObjectHandle adopt_dict_value(const QPDFObjectHandle &container, QPDFObjectHandle dict,
                                  const std::string &key, const QPDFObjectHandle &value);
QPDFObjectHandle adopt_array_item(const QPDFObjectHandle &array, int index,
                                  const QPDFObjectHandle &item);
void adopt_children_if_needed(const QPDFObjectHandle &owner, const QPDFObjectHandle &container);

// Makes a direct value of owner, and its direct parts, free values again.
void disown_direct(QPDF *owner, const QPDFObjectHandle &h);
void disown_removed(const QPDFObjectHandle &container, const QPDFObjectHandle &removed);

// Refuses to store a direct value into a direct container that the value
// is, or holds: qpdf would keep the loop and never free it.
void check_no_direct_cycle(const QPDFObjectHandle &container, const QPDFObjectHandle &value);
