// Named, typed, self-registering parameters and the operations over them:
// setting by name, parameter files, values as text, listing and reset.
#ifndef ZORVANGEL_CCUTIL_PARAMS_H_
#define ZORVANGEL_CCUTIL_PARAMS_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zorvangel {

class IntParam;
class BoolParam;
class StringParam;
class DoubleParam;
class TFile;

// Which parameters a setter may change.
enum SetParamConstraint : int32_t {
  SPC_NONE = 0,           // any parameter
  SPC_DEBUG_ONLY = 1,     // only debug parameters
  SPC_NON_DEBUG_ONLY = 2, // only non-debug parameters
  SPC_NON_INIT_ONLY = 3,  // only parameters without the init flag
};

// Where parameter lines come from. Lines from language data are not trusted
// to redirect diagnostics: debug_file would let a data file create or
// truncate any file the user can write.
enum class ParamSource : int32_t {
  kUser = 0,         // command line, user parameter files, the API
  kLanguageData = 1, // the configuration entry of a language-data container
};

// A registry: non-owning pointers to parameters, per kind, in registration
// order.
struct ParamsVectors {
  std::vector<IntParam *> int_params;
  std::vector<BoolParam *> bool_params;
  std::vector<StringParam *> string_params;
  std::vector<DoubleParam *> double_params;
};

// The process-wide registry, created on first use.
ParamsVectors *GlobalParams();

class ParamUtils {
 public:
  // Reads a parameter file. True means there were errors: the file could not
  // be opened or some line named an unknown parameter.
  static bool ReadParamsFile(const char *file, SetParamConstraint constraint,
                             ParamsVectors *member_params, ParamSource source = ParamSource::kUser);

  // Opens a parameter file whole; false, with a message, when it cannot be
  // read.
  static bool OpenParamsFile(const char *file, TFile *fp);

  // Reads parameter lines from the rest of an open TFile; true when any line
  // named an unknown parameter.
  static bool ReadParamsFromFp(SetParamConstraint constraint, TFile *fp,
                               ParamsVectors *member_params,
                               ParamSource source = ParamSource::kUser);

  // The names the parameter lines of the rest of an open TFile give, in
  // order, as ReadParamsFromFp reads them.
  static std::vector<std::string> ParamNamesFromFp(TFile *fp);

  // Sets every parameter of that name (global registry first, then
  // member_params) from text, where the constraint allows it. True when a
  // parameter of that name exists, whether or not it was changed.
  static bool SetParam(const char *name, const char *value, SetParamConstraint constraint,
                       ParamsVectors *member_params);

  // The first parameter of that name: global registry first, then the
  // member vector. Null when there is none.
  template <class T>
  static T *FindParam(const char *name, const std::vector<T *> &global_vec,
                      const std::vector<T *> &member_vec) {
    for (T *param : global_vec) {
      if (strcmp(param->name_str(), name) == 0) {
        return param;
      }
    }
    for (T *param : member_vec) {
      if (strcmp(param->name_str(), name) == 0) {
        return param;
      }
    }
    return nullptr;
  }

  // Removes the first entry that is this parameter, keeping the others'
  // order.
  template <class T>
  static void RemoveParam(T *param_ptr, std::vector<T *> *vec) {
    if (vec == nullptr) {
      return;
    }
    for (auto it = vec->begin(); it != vec->end(); ++it) {
      if (*it == param_ptr) {
        vec->erase(it);
        return;
      }
    }
  }

  // Writes the value of the named parameter as text into *value. False (and
  // *value untouched) when no parameter has that name.
  static bool GetParamAsString(const char *name, const ParamsVectors *member_params,
                               std::string *value);

  // Writes one line per parameter (name, tab, value, tab, help text): the
  // global registry, then member_params when given.
  static void PrintParams(FILE *fp, const ParamsVectors *member_params);

  // Sets every parameter of the global registry, then of member_params when
  // given, back to its default.
  static void ResetToDefaults(ParamsVectors *member_params);
};

// What all kinds share. Parameters are never copied: registries hold their
// addresses.
class Param {
 public:
  Param(const Param &) = delete;
  Param &operator=(const Param &) = delete;

  const char *name_str() const { return name_; }
  const char *info_str() const { return info_; }
  bool is_init() const { return init_; }
  bool is_debug() const { return debug_; }
  bool constraint_ok(SetParamConstraint constraint) const {
    switch (constraint) {
      case SPC_NONE:
        return true;
      case SPC_DEBUG_ONLY:
        return debug_;
      case SPC_NON_DEBUG_ONLY:
        return !debug_;
      case SPC_NON_INIT_ONLY:
        return !init_;
    }
    return false;
  }

 protected:
  Param(const char *name, const char *comment, bool init)
      : name_(name),
        info_(comment),
        init_(init),
        debug_(strstr(name, "debug") != nullptr || strstr(name, "display") != nullptr) {}
  ~Param() = default;

  const char *name_; // not owned: a string literal
  const char *info_; // not owned: a string literal
  bool init_;
  bool debug_;
};

// Held while a global string parameter is read or written: engines on
// other threads share it, and a string changes in more than one step.
// Does nothing for a member parameter, which only its engine touches.
class GlobalParamLock {
 public:
  explicit GlobalParamLock(bool global) : held_(global) {
    if (held_) {
      Lock();
    }
  }
  ~GlobalParamLock() {
    if (held_) {
      Unlock();
    }
  }
  GlobalParamLock(const GlobalParamLock &) = delete;
  GlobalParamLock &operator=(const GlobalParamLock &) = delete;

 private:
  static void Lock();
  static void Unlock();
  bool held_;
};

// What the four kinds share: the value, the default and the registry vector
// of the kind (Derived) the parameter registered in. Construction registers
// the parameter, destruction removes it.
//
// A global parameter may be set by one engine's thread while others read
// it: numbers are read and written as single atomic words, strings under
// GlobalParamLock. Reads hand out a copy.
template <class Derived, class Value>
class TypedParam : public Param {
 public:
  // Numbers are taken by value, strings by reference.
  using ValueArg = std::conditional_t<std::is_arithmetic_v<Value>, Value, const Value &>;

  operator Value() const { return value(); }
  void operator=(ValueArg value) { set_value(value); }
  Value value() const {
    if constexpr (std::is_arithmetic_v<Value>) {
      Value out;
      __atomic_load(&value_, &out, __ATOMIC_RELAXED);
      return out;
    } else {
      GlobalParamLock hold(global_);
      return value_;
    }
  }
  void set_value(ValueArg value) {
    if constexpr (std::is_arithmetic_v<Value>) {
      Value in = value;
      __atomic_store(&value_, &in, __ATOMIC_RELAXED);
    } else {
      GlobalParamLock hold(global_);
      value_ = value;
    }
  }
  // The default never changes after construction.
  ValueArg default_value() const { return default_; }
  void ResetToDefault() { set_value(default_); }
  // True for a parameter of the process-wide registry.
  bool is_global() const { return global_; }

 protected:
  TypedParam(ValueArg value, const char *name, const char *comment, bool init,
             std::vector<Derived *> *vec, bool global)
      : Param(name, comment, init),
        value_(value),
        default_(value),
        params_vec_(vec),
        global_(global) {
    params_vec_->push_back(static_cast<Derived *>(this));
  }
  ~TypedParam() { ParamUtils::RemoveParam<Derived>(static_cast<Derived *>(this), params_vec_); }

  Value value_;
  Value default_;
  std::vector<Derived *> *params_vec_;
  bool global_;
};

class IntParam : public TypedParam<IntParam, int32_t> {
 public:
  IntParam(int32_t value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : TypedParam(value, name, comment, init, &vec->int_params, vec == GlobalParams()) {}
  using TypedParam::operator=;
};

class BoolParam : public TypedParam<BoolParam, bool> {
 public:
  BoolParam(bool value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : TypedParam(value, name, comment, init, &vec->bool_params, vec == GlobalParams()) {}
  using TypedParam::operator=;
};

class DoubleParam : public TypedParam<DoubleParam, double> {
 public:
  DoubleParam(double value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : TypedParam(value, name, comment, init, &vec->double_params, vec == GlobalParams()) {}
  using TypedParam::operator=;
};

class StringParam : public TypedParam<StringParam, std::string> {
 public:
  StringParam(const char *value, const char *name, const char *comment, bool init,
              ParamsVectors *vec)
      : TypedParam(value, name, comment, init, &vec->string_params, vec == GlobalParams()) {}
  using TypedParam::operator=;

  // Points into the value: for member parameters only. A global one may be
  // set meanwhile by another thread; read it with value().
  const char *c_str() const { return value_.c_str(); }
  bool empty() const {
    GlobalParamLock hold(global_);
    return value_.empty();
  }
  bool contains(char c) const {
    GlobalParamLock hold(global_);
    return value_.find(c) != std::string::npos;
  }
  bool operator==(const std::string &other) const {
    GlobalParamLock hold(global_);
    return value_ == other;
  }
  bool operator!=(const std::string &other) const { return !(*this == other); }
  // Takes the value of the string parameter of the same name in another
  // registry (for example from the engine that loaded first).
  void ResetFrom(const ParamsVectors *vec) {
    for (StringParam *param : vec->string_params) {
      if (strcmp(param->name_str(), name_) == 0) {
        if (param != this) {
          set_value(param->value());
        }
        return;
      }
    }
  }
};

} // namespace zorvangel

// Declaring parameters. The name given is both the C++ identifier and the
// parameter's name, so the two never drift apart.
//
// Globals, at namespace scope of one source file:
//   INT_VAR(log_level, 2147483647, "Logging level");
// and, in a header, for the files that read them:
//   INT_VAR_H(log_level);
//
// Members, in the owner's constructor initialiser list, registering in the
// owner's registry (declared before the parameters):
//   INT_MEMBER(ambigs_debug_level, 0, "Debug level", params())
// with the member itself declared as `IntParam ambigs_debug_level;`.
// The *_INIT_MEMBER forms set the init flag.

#define INT_VAR_H(name) extern ::zorvangel::IntParam name
#define BOOL_VAR_H(name) extern ::zorvangel::BoolParam name
#define STRING_VAR_H(name) extern ::zorvangel::StringParam name
#define DOUBLE_VAR_H(name) extern ::zorvangel::DoubleParam name

// The common form: a parameter of the given kind, named as its identifier.
#define ZORV_GLOBAL_PARAM_(kind, name, val, comment, init) \
  ::zorvangel::kind name(val, #name, comment, init, ::zorvangel::GlobalParams())

#define INT_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(IntParam, name, val, comment, false)
#define BOOL_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(BoolParam, name, val, comment, false)
#define STRING_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(StringParam, name, val, comment, false)
#define DOUBLE_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(DoubleParam, name, val, comment, false)

#define INT_INIT_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(IntParam, name, val, comment, true)
#define BOOL_INIT_VAR(name, val, comment) ZORV_GLOBAL_PARAM_(BoolParam, name, val, comment, true)
#define STRING_INIT_VAR(name, val, comment) \
  ZORV_GLOBAL_PARAM_(StringParam, name, val, comment, true)
#define DOUBLE_INIT_VAR(name, val, comment) \
  ZORV_GLOBAL_PARAM_(DoubleParam, name, val, comment, true)

// Members take the kind from their declaration.
#define ZORV_MEMBER_PARAM_(name, val, comment, init, vec) name(val, #name, comment, init, vec)

#define INT_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, false, vec)
#define BOOL_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, false, vec)
#define STRING_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, false, vec)
#define DOUBLE_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, false, vec)

#define INT_INIT_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, true, vec)
#define BOOL_INIT_MEMBER(name, val, comment, vec) ZORV_MEMBER_PARAM_(name, val, comment, true, vec)
#define STRING_INIT_MEMBER(name, val, comment, vec) \
  ZORV_MEMBER_PARAM_(name, val, comment, true, vec)
#define DOUBLE_INIT_MEMBER(name, val, comment, vec) \
  ZORV_MEMBER_PARAM_(name, val, comment, true, vec)

#endif // ZORVANGEL_CCUTIL_PARAMS_H_
