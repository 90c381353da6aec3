// Named, typed, self-registering parameters and the operations over them:
// setting by name, parameter files, values as text, listing and reset.
#ifndef ZORVANGEL_CCUTIL_PARAMS_H_
#define ZORVANGEL_CCUTIL_PARAMS_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

  // Reads parameter lines from the rest of an open TFile; true when any line
  // named an unknown parameter.
  static bool ReadParamsFromFp(SetParamConstraint constraint, TFile *fp,
                               ParamsVectors *member_params,
                               ParamSource source = ParamSource::kUser);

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

class IntParam : public Param {
 public:
  IntParam(int32_t value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : Param(name, comment, init), value_(value), default_(value), params_vec_(&vec->int_params) {
    params_vec_->push_back(this);
  }
  ~IntParam() { ParamUtils::RemoveParam<IntParam>(this, params_vec_); }
  operator int32_t() const { return value_; }
  void operator=(int32_t value) { value_ = value; }
  int32_t value() const { return value_; }
  void set_value(int32_t value) { value_ = value; }
  int32_t default_value() const { return default_; }
  void ResetToDefault() { value_ = default_; }

 private:
  int32_t value_;
  int32_t default_;
  std::vector<IntParam *> *params_vec_;
};

class BoolParam : public Param {
 public:
  BoolParam(bool value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : Param(name, comment, init), value_(value), default_(value), params_vec_(&vec->bool_params) {
    params_vec_->push_back(this);
  }
  ~BoolParam() { ParamUtils::RemoveParam<BoolParam>(this, params_vec_); }
  operator bool() const { return value_; }
  void operator=(bool value) { value_ = value; }
  bool value() const { return value_; }
  void set_value(bool value) { value_ = value; }
  bool default_value() const { return default_; }
  void ResetToDefault() { value_ = default_; }

 private:
  bool value_;
  bool default_;
  std::vector<BoolParam *> *params_vec_;
};

class StringParam : public Param {
 public:
  StringParam(const char *value, const char *name, const char *comment, bool init,
              ParamsVectors *vec)
      : Param(name, comment, init),
        value_(value),
        default_(value),
        params_vec_(&vec->string_params) {
    params_vec_->push_back(this);
  }
  ~StringParam() { ParamUtils::RemoveParam<StringParam>(this, params_vec_); }
  operator const std::string &() const { return value_; }
  void operator=(const std::string &value) { value_ = value; }
  const std::string &value() const { return value_; }
  const char *c_str() const { return value_.c_str(); }
  bool empty() const { return value_.empty(); }
  bool contains(char c) const { return value_.find(c) != std::string::npos; }
  bool operator==(const std::string &other) const { return value_ == other; }
  bool operator!=(const std::string &other) const { return value_ != other; }
  void set_value(const std::string &value) { value_ = value; }
  const std::string &default_value() const { return default_; }
  void ResetToDefault() { value_ = default_; }
  // Takes the value of the string parameter of the same name in another
  // registry (for example from the engine that loaded first).
  void ResetFrom(const ParamsVectors *vec) {
    for (StringParam *param : vec->string_params) {
      if (strcmp(param->name_str(), name_) == 0) {
        if (param != this) {
          value_ = param->value_;
        }
        return;
      }
    }
  }

 private:
  std::string value_;
  std::string default_;
  std::vector<StringParam *> *params_vec_;
};

class DoubleParam : public Param {
 public:
  DoubleParam(double value, const char *name, const char *comment, bool init, ParamsVectors *vec)
      : Param(name, comment, init),
        value_(value),
        default_(value),
        params_vec_(&vec->double_params) {
    params_vec_->push_back(this);
  }
  ~DoubleParam() { ParamUtils::RemoveParam<DoubleParam>(this, params_vec_); }
  operator double() const { return value_; }
  void operator=(double value) { value_ = value; }
  double value() const { return value_; }
  void set_value(double value) { value_ = value; }
  double default_value() const { return default_; }
  void ResetToDefault() { value_ = default_; }

 private:
  double value_;
  double default_;
  std::vector<DoubleParam *> *params_vec_;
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

#define INT_VAR(name, val, comment) \
  ::zorvangel::IntParam name(val, #name, comment, false, ::zorvangel::GlobalParams())
#define BOOL_VAR(name, val, comment) \
  ::zorvangel::BoolParam name(val, #name, comment, false, ::zorvangel::GlobalParams())
#define STRING_VAR(name, val, comment) \
  ::zorvangel::StringParam name(val, #name, comment, false, ::zorvangel::GlobalParams())
#define DOUBLE_VAR(name, val, comment) \
  ::zorvangel::DoubleParam name(val, #name, comment, false, ::zorvangel::GlobalParams())

#define INT_INIT_VAR(name, val, comment) \
  ::zorvangel::IntParam name(val, #name, comment, true, ::zorvangel::GlobalParams())
#define BOOL_INIT_VAR(name, val, comment) \
  ::zorvangel::BoolParam name(val, #name, comment, true, ::zorvangel::GlobalParams())
#define STRING_INIT_VAR(name, val, comment) \
  ::zorvangel::StringParam name(val, #name, comment, true, ::zorvangel::GlobalParams())
#define DOUBLE_INIT_VAR(name, val, comment) \
  ::zorvangel::DoubleParam name(val, #name, comment, true, ::zorvangel::GlobalParams())

#define INT_MEMBER(name, val, comment, vec) name(val, #name, comment, false, vec)
#define BOOL_MEMBER(name, val, comment, vec) name(val, #name, comment, false, vec)
#define STRING_MEMBER(name, val, comment, vec) name(val, #name, comment, false, vec)
#define DOUBLE_MEMBER(name, val, comment, vec) name(val, #name, comment, false, vec)

#define INT_INIT_MEMBER(name, val, comment, vec) name(val, #name, comment, true, vec)
#define BOOL_INIT_MEMBER(name, val, comment, vec) name(val, #name, comment, true, vec)
#define STRING_INIT_MEMBER(name, val, comment, vec) name(val, #name, comment, true, vec)
#define DOUBLE_INIT_MEMBER(name, val, comment, vec) name(val, #name, comment, true, vec)

#endif // ZORVANGEL_CCUTIL_PARAMS_H_
