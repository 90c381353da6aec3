// Routes qpdf's process-wide default logger into the Python logger
// "vexopdf._core", and switches the route off at interpreter exit so that
// qpdf never calls into a finalised interpreter.

#include <memory>
#include <stdexcept>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFLogger.hh>

#include "errors.h"
#include "logger.h"

namespace {

class Pl_PythonLogger : public Pipeline {
 public:
  Pl_PythonLogger(const char *identifier, nb::handle logger, const char *method)
      : Pipeline(identifier, nullptr), method_(method) {
    nb::gil_scoped_acquire gil;
    logger_ = nb::borrow(logger);
  }

  ~Pl_PythonLogger() override {
    if (!Py_IsInitialized()) {
      // Too late to drop a reference; the process is ending anyway.
      logger_.release();
      return;
    }
    nb::gil_scoped_acquire gil;
    logger_.reset();
  }

  void write(const unsigned char *data, size_t len) override {
    nb::gil_scoped_acquire gil;
    if (len > static_cast<size_t>(PY_SSIZE_T_MAX))
      throw std::length_error("log message too long");
    // qpdf may quote raw bytes of a damaged file in a message: decoding must
    // not fail inside its warning path.
    PyObject *text = PyUnicode_DecodeUTF8(reinterpret_cast<const char *>(data),
                                          static_cast<Py_ssize_t>(len), "replace");
    // qpdf logs from inside its own handlers, which report what() of what
    // they catch: a logger error must be safe to cross them.
    try {
      if (!text)
        throw nb::python_error();
      logger_.attr(method_)(nb::steal(text));
    } catch (nb::python_error &e) {
      rethrow_for_qpdf(e);
    }
  }

  void finish() override {
    nb::gil_scoped_acquire gil;
    try {
      // A logging.Logger has no flush of its own; its handlers flush per
      // record.
      if (nb::hasattr(logger_, "flush"))
        logger_.attr("flush")();
    } catch (nb::python_error &e) {
      rethrow_for_qpdf(e);
    }
  }

 private:
  nb::object logger_;
  const char *method_;
};

} // namespace

void disable_logger_bridge() {
  auto logger = QPDFLogger::defaultLogger();
  auto discard = logger->discard();
  logger->setInfo(discard);
  logger->setWarn(discard);
  logger->setError(discard);
}

void init_logger() {
  nb::object logger = nb::module_::import_("logging").attr("getLogger")("vexopdf._core");
  static const char identifier[] = "qpdf to Python logging pipeline";
  auto info = std::make_shared<Pl_PythonLogger>(identifier, logger, "info");
  auto warning = std::make_shared<Pl_PythonLogger>(identifier, logger, "warning");
  auto error = std::make_shared<Pl_PythonLogger>(identifier, logger, "error");

  auto qpdf_logger = QPDFLogger::defaultLogger();
  qpdf_logger->setInfo(info);
  qpdf_logger->setWarn(warning);
  qpdf_logger->setError(error);

  qpdf_logger->info("vexopdf C++ to Python logger bridge initialized");

  nb::module_::import_("atexit").attr("register")(
      nb::cpp_function([]() { disable_logger_bridge(); }));
}
