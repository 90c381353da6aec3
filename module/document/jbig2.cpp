// The /JBIG2Decode stream filter: qpdf has no JBIG2 decoder, so the encoded
// bytes go to the decoder that the Python package supplies.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFStreamFilter.hh>

#include <nanobind/stl/string.h>

#include "conversion.h"
#include "document.h"
#include "errors.h"
#include "primitives.h"

namespace {

// Imports and asks anew on each call, so nothing is cached here. It touches Python objects: the
// caller must hold the GIL, as decode and getDecodePipeline do.
nb::object get_jbig2_decoder() {
  return nb::module_::import_("vexopdf.jbig2").attr("get_decoder")();
}

// Collects the whole encoded stream in write and decodes it in a single call from finish, so
// nothing reaches the next pipeline before finish.
class Pl_JBIG2 : public Pipeline {
 public:
  Pl_JBIG2(const char *identifier, Pipeline *next, std::string globals)
      : Pipeline(identifier, next), globals_(std::move(globals)) {}

  void write(const unsigned char *data, size_t len) override {
    data_.append(reinterpret_cast<const char *>(data), len);
  }

  void finish() override {
    if (!data_.empty()) {
      // The buffer is emptied before decoding, so bytes whose decoding throws are not decoded
      // again by a later finish.
      std::string encoded = std::move(data_);
      data_.clear();
      std::string decoded = decode(encoded);
      if (Pipeline *out = next()) {
        out->write(reinterpret_cast<const unsigned char *>(decoded.data()), decoded.size());
        out->finish();
      }
      return;
    }
    // With no input the decoder is not called at all; the next pipeline is still finished.
    if (Pipeline *out = next())
      out->finish();
  }

 private:
  std::string decode(const std::string &encoded) {
    // qpdf can run this pipeline on a thread that has released the GIL. Acquiring it again where
    // it is already held is harmless.
    nb::gil_scoped_acquire gil;
    try {
      nb::bytes data(encoded.data(), encoded.size());
      nb::object decode_jbig2 = get_jbig2_decoder().attr("decode_jbig2");
      nb::bytes globals(globals_.data(), globals_.size());
      nb::object result = decode_jbig2(data, globals);
      if (!PyBytes_Check(result.ptr()) && !PyUnicode_Check(result.ptr()))
        raise_python(PyExc_TypeError, "expected str or bytes");
      return str_or_bytes_to_string(result);
    } catch (nb::python_error &e) {
      if (e.matches(module_exceptions().DataDecodingError))
        throw std::runtime_error("Pl_JBIG2: " + python_str_text(e.value()));
      // qpdf turns whatever leaves a pipeline into an error of its own:
      // keep the Python exception for the reader, which raises it in place
      // of qpdf's. With no reader waiting, it travels through qpdf itself.
      std::string text = "Pl_JBIG2: " + python_error_text(e);
      // The message is built first because restore moves the exception out of e and back into
      // Python's error indicator, where capture_current looks for it.
      e.restore();
      if (!PythonErrorCapture::capture_current())
        throw PythonErrorForQpdf(std::move(text));
      throw std::runtime_error(text);
    }
  }

  std::string globals_;
  std::string data_;
};

class JBIG2StreamFilter : public QPDFStreamFilter {
 public:
  bool setDecodeParms(QPDFObjectHandle decode_parms) override {
    // Null parameters leave globals_ as it was; anything else that is not a dictionary sets it to
    // null.
    if (!decode_parms.isNull())
      globals_ = decode_parms.isDictionary() ? decode_parms.getKey("/JBIG2Globals")
                                             : QPDFObjectHandle::newNull();
    return true;
  }

  Pipeline *getDecodePipeline(Pipeline *next) override {
    {
      nb::gil_scoped_acquire gil;
      get_jbig2_decoder().attr("check_available")();
    }
    std::string globals;
    // An unset or null handle leaves globals empty, and the decoder then receives an empty bytes
    // object.
    if (globals_ && !globals_.isNull()) {
      std::shared_ptr<Buffer> data = globals_.getStreamData(qpdf_dl_generalized);
      globals.assign(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    }
    // qpdf gets only a raw pointer, so this member keeps the pipeline alive; another call replaces
    // it and drops this filter's hold on the earlier one.
    pipeline_ = std::make_shared<Pl_JBIG2>("JBIG2 decode", next, std::move(globals));
    return pipeline_.get();
  }

  bool isSpecializedCompression() override { return true; }
  bool isLossyCompression() override { return false; }

 private:
  QPDFObjectHandle globals_;
  std::shared_ptr<Pl_JBIG2> pipeline_;
};

} // namespace

void register_jbig2_filter() {
  // A new filter for each request, because globals_ and pipeline_ belong to one stream.
  QPDF::registerStreamFilter("/JBIG2Decode",
                             []() { return std::make_shared<JBIG2StreamFilter>(); });
}
