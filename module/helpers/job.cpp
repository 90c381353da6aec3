// Job: qpdf's job interface, built from a JSON description or from
// command-line arguments.
#include "job.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFUsage.hh>

#include "owner_guard.h"
#include "page.h"
#include "page_tree.h"
#include "pdf.h"

namespace {

// The argument texts are copied here before qpdf sees them: qpdf may keep or
// rewrite the array it is given, so its storage must live as long as the job.
struct Job : QPDFJob {
  std::vector<std::vector<char>> argument_texts;
  std::vector<char *> argument_pointers;
};

constexpr const char *message_prefix = "vexopdf";
// The newest version of qpdf's JSON output; qpdf 12 names no constant for it.
constexpr int latest_json = 2;

// Runs init on a job built in place; a job that qpdf refuses is torn down
// again so the Python object stays unconstructed.
template <class F>
void construct(Job *self, F &&init) {
  new (self) Job();
  try {
    call_guarded([&] {
      init(*self);
      self->setMessagePrefix(message_prefix);
    });
  } catch (...) {
    self->~Job();
    throw;
  }
}

// qpdf acts on a few options, given first, by printing and ending the whole
// process; in a job they would end the interpreter, so they are refused. An
// argument file given first is checked by its first line, which qpdf reads as
// the first argument.
bool ends_process(std::string arg) {
  if (arg.size() > 1 && arg[0] == '@' && arg != "@-") {
    std::ifstream file(arg.substr(1));
    if (!file || !std::getline(file, arg))
      return false;
    if (!arg.empty() && arg.back() == '\r')
      arg.pop_back();
  }
  if (arg.size() < 2 || arg[0] != '-')
    return false;
  std::string option = arg.substr(arg[1] == '-' ? 2 : 1);
  option = option.substr(0, option.find('='));
  for (const char *word : {"version", "copyright", "help", "show-crypto", "json-help",
                           "job-json-help", "completion-bash", "completion-zsh", "zopfli"})
    if (option == word)
      return true;
  return false;
}

// An argument file read from standard input ("@-") given first could hold one
// of those options too, and standard input can be read only once: its text is
// read here, kept in a private file for qpdf to read as it would have read
// standard input, and checked like any other argument file.
class StdinArguments {
 public:
  StdinArguments() {
    std::string text;
    {
      nb::gil_scoped_release unlocked;
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
      std::cin.clear();
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vexopdf-args-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      throw std::runtime_error("cannot keep the arguments read from standard input");
    path_ = pattern;
    FILE *file = ::fdopen(fd, "wb");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file ? std::fclose(file) != 0 : ::close(fd) != 0)
      written = false;
    if (!written)
      throw std::runtime_error("cannot keep the arguments read from standard input");
  }
  ~StdinArguments() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  StdinArguments(const StdinArguments &) = delete;
  StdinArguments &operator=(const StdinArguments &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Whether qpdf prints the document's warnings, as the job chose: qpdf tells
// only by printing one. The probe's warning is dropped and the warnings the
// document held are put back, printed into the probe rather than again.
bool prints_warnings(QPDF &q) {
  std::shared_ptr<QPDFLogger> before = q.getLogger();
  std::string printed;
  std::shared_ptr<QPDFLogger> probe = QPDFLogger::create();
  probe->setWarn(std::make_shared<Pl_String>("warning probe", nullptr, printed));
  q.setLogger(probe);
  try {
    std::vector<QPDFExc> held = q.getWarnings();
    q.warn(QPDFExc(qpdf_e_internal, "", "", 0, "warning probe"));
    bool prints = !printed.empty();
    q.getWarnings();
    for (const QPDFExc &w : held)
      q.warn(w);
    q.setLogger(before);
    return prints;
  } catch (...) {
    q.setLogger(before);
    throw;
  }
}

void from_json(Job *self, const std::string &json) {
  construct(self, [&](Job &job) { job.initializeFromJson(json, false); });
}

} // namespace

void init_job(nb::module_ &m) {
  nb::class_<Job> cls(m, "Job");
  cls.def(
         "__init__", [](Job *self, const std::string &json) { from_json(self, json); },
         nb::arg("json"))
      .def(
          "__init__",
          [](Job *self, nb::dict json_dict) {
            // Serialised first: a dict that dumps refuses builds no job.
            nb::object text = nb::module_::import_("json").attr("dumps")(json_dict);
            from_json(self, nb::cast<std::string>(text));
          },
          nb::arg("json_dict"))
      .def(
          "__init__",
          [](Job *self, std::vector<std::string> args, nb::handle progname) {
            if (!progname.is_none() &&
                PyErr_WarnEx(PyExc_DeprecationWarning,
                             "Job(progname=...) is deprecated and ignored; the program name is "
                             "taken from args[0]",
                             1) < 0)
              throw nb::python_error();
            std::unique_ptr<StdinArguments> from_stdin;
            if (args.size() > 1 && args[1] == "@-") {
              from_stdin = std::make_unique<StdinArguments>();
              args[1] = "@" + from_stdin->path();
            }
            if (args.size() > 1 && ends_process(args[1]))
              throw QPDFUsage((from_stdin ? std::string("@-") : args[1]) +
                              " is not available in a job: qpdf would end the program");
            construct(self, [&](Job &job) {
              for (const std::string &a : args) {
                job.argument_texts.emplace_back(a.begin(), a.end());
                job.argument_texts.back().push_back('\0');
              }
              for (auto &text : job.argument_texts)
                job.argument_pointers.push_back(text.data());
              job.argument_pointers.push_back(nullptr);
              job.initializeFromArgv(job.argument_pointers.data(), nullptr);
            });
          },
          nb::arg("args"), nb::kw_only(), nb::arg("progname").none() = nb::none());

  cls.def_prop_ro_static("EXIT_ERROR", [](nb::handle) { return int(QPDFJob::EXIT_ERROR); })
      .def_prop_ro_static("EXIT_WARNING", [](nb::handle) { return int(QPDFJob::EXIT_WARNING); })
      .def_prop_ro_static("EXIT_IS_NOT_ENCRYPTED",
                          [](nb::handle) { return int(QPDFJob::EXIT_IS_NOT_ENCRYPTED); })
      .def_prop_ro_static("EXIT_CORRECT_PASSWORD",
                          [](nb::handle) { return int(QPDFJob::EXIT_CORRECT_PASSWORD); })
      .def_prop_ro_static("LATEST_JOB_JSON",
                          [](nb::handle) { return int(QPDFJob::LATEST_JOB_JSON); })
      .def_prop_ro_static("LATEST_JSON", [](nb::handle) { return latest_json; });

  cls.def_static(
         "json_out_schema",
         [](int schema) { return call_guarded([&] { return QPDFJob::json_out_schema(schema); }); },
         nb::kw_only(), nb::arg("schema") = latest_json)
      .def_static(
          "job_json_schema",
          [](int schema) { return call_guarded([&] { return QPDFJob::job_json_schema(schema); }); },
          nb::kw_only(), nb::arg("schema") = int(QPDFJob::LATEST_JOB_JSON));

  cls.def("check_configuration", [](Job &job) { call_guarded([&] { job.checkConfiguration(); }); })
      .def("run", [](Job &job) { call_guarded([&] { job.run(); }); })
      .def("create_pdf",
           [](Job &job) -> std::shared_ptr<QPDF> {
             return call_guarded([&]() -> std::shared_ptr<QPDF> {
               std::unique_ptr<QPDF> q = job.createQPDF();
               if (!q)
                 return nullptr;
               bool prints = prints_warnings(*q);
               std::shared_ptr<QPDF> pdf = register_qpdf(std::move(q), ConversionMode::unset);
               require_qpdf_entry(pdf.get())->suppress_warnings = !prints;
               return pdf;
             });
           })
      .def(
          "write_pdf",
          [](Job &job, QPDF &pdf) {
            OwnerGuard guard(Nested::own_owners_only, pdf);
            // qpdf writes straight into the output file.
            require_writable_without_input(pdf);
            // The job walks the page tree as a save does.
            require_page_tree_to_write(pdf);
            // The job's options may linearize, which runs each filter more
            // than once; other writes run it once, which always agrees.
            FilterRuns filter_runs;
            job.writeQPDF(pdf);
            filter_runs.require_runs_agree();
          },
          nb::arg("pdf"))
      .def_prop_ro("creates_output",
                   [](Job &job) { return call_guarded([&] { return job.createsOutput(); }); })
      .def_prop_ro("has_warnings",
                   [](Job &job) { return call_guarded([&] { return job.hasWarnings(); }); })
      .def_prop_rw(
          "message_prefix",
          [](Job &job) { return call_guarded([&] { return job.getMessagePrefix(); }); },
          [](Job &job, const std::string &prefix) {
            call_guarded([&] { job.setMessagePrefix(prefix); });
          })
      .def_prop_ro("exit_code",
                   [](Job &job) { return call_guarded([&] { return job.getExitCode(); }); })
      .def_prop_ro("encryption_status", [](Job &job) {
        unsigned long status = call_guarded([&] { return job.getEncryptionStatus(); });
        nb::dict d;
        d["encrypted"] = (status & 1) != 0;
        d["password_incorrect"] = (status & 2) != 0;
        return d;
      });
}
