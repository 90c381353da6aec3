// Opening, saving and the whole-document members of Pdf.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <nanobind/nanobind.h>

#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFWriter.hh>

#include "index_arg.h"
#include "pdf.h"
#include "sequence_args.h"

namespace nb = nanobind;

// An object identity passed from Python: any sequence of two ints.
using ObjGenArg = PairArg<IndexArg<int>>;

// None, "implicit" or "explicit"; anything else is ValueError.
ConversionMode parse_conversion_mode(nb::handle value);
// Warnings suppressed, immediate foreign copies, qpdf's default logger.
void configure_qpdf(QPDF &q);

// str as UTF-8 or bytes as they are; a zero byte is ValueError
// "<label> may not contain a NUL character".
std::string string_without_nul(nb::handle value, const std::string &label);

std::shared_ptr<QPDF> open_pdf(nb::object stream, nb::handle password, bool hex_password,
                               bool ignore_xref_streams, bool suppress_warnings,
                               bool attempt_recovery, bool inherit_page_attributes,
                               access_mode_e access_mode, const std::string &description,
                               bool closing_stream, nb::handle conversion_mode);
std::shared_ptr<QPDF> from_qpdf_json(nb::object stream, const std::string &description,
                                     nb::handle conversion_mode);

// Pdf._close: lets go of the input the document was read from.
void close_input(QPDF &q);
// The warning stream for a logger given to the document: next, or, once the
// document's qpdf source is closed, next behind the alarm that turns a read
// of the closed source into the closed-input error.
std::shared_ptr<Pipeline> alarm_on_closed_input(QPDF &q, std::shared_ptr<Pipeline> next);

// Passes each progress percentage to a Python callable.
class VexoProgressReporter : public QPDFWriter::ProgressReporter {
 public:
  explicit VexoProgressReporter(nb::object callback);
  ~VexoProgressReporter() override;
  void reportProgress(int percent) override;

 private:
  nb::object callback_;
};

// How Pdf._save writes: its keyword arguments, with their defaults.
struct SaveOptions {
  bool static_id = false;
  bool preserve_pdfa = true;
  nb::object min_version = nb::none();
  nb::object force_version = nb::none();
  bool fix_metadata_version = true;
  bool compress_streams = true;
  nb::object stream_decode_level = nb::none();
  qpdf_object_stream_e object_stream_mode = qpdf_o_preserve;
  bool normalize_content = false;
  bool linearize = false;
  bool qdf = false;
  nb::object progress = nb::none();
  nb::object encryption = nb::none();
  bool recompress_flate = false;
  bool deterministic_id = false;
};

void save_pdf(QPDF &q, nb::object stream, const SaveOptions &options);

// (version text, extension level) of "1.7" or ("1.7", 3).
std::pair<std::string, int> parse_pdf_version(nb::handle value);

// Checks, flattening and JSON.
bool check_linearization(QPDF &q, nb::handle stream);
void check_document_structures(QPDF &q);
int count_orphaned_widgets(QPDF &q);
void decode_all_streams_and_discard(QPDF &q, nb::object progress);
void flatten_annotations(QPDF &q, const std::string &mode);
void write_qpdf_json(QPDF &q, nb::object stream, qpdf_stream_decode_level_e decode_level,
                     qpdf_json_stream_data_e json_stream_data, const std::string &file_prefix,
                     int version);
void update_from_qpdf_json(QPDF &q, nb::object stream, const std::string &description);

// Encryption state.
nb::dict encryption_data(QPDF &q);

// Registers the stream filter for /JBIG2Decode with qpdf.
void register_jbig2_filter();
// Registers the context manager _OwnerLock.
void init_owner_lock(nb::module_ &m);
