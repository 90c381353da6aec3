// Job: qpdf's job interface, built from a JSON description or from
// command-line arguments.
#include "job.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <qpdf/JSON.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFUsage.hh>

#include "nesting.h"
#include "owner_guard.h"
#include "page.h"
#include "page_tree.h"
#include "pdf.h"

namespace {

// A file's device and inode.
using FileId = std::pair<dev_t, ino_t>;

// The argument texts are copied here before qpdf sees them: qpdf may keep or
// rewrite the array it is given, so its storage must live as long as the job.
struct Job : QPDFJob {
  std::vector<std::vector<char>> argument_texts;
  std::vector<char *> argument_pointers;
  // The files the job's arguments or JSON name as its output ("-" for the
  // standard output), as far as they tell: qpdf keeps the name to itself.
  std::vector<std::string> outputs;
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

// The text of a regular file, or nothing when it is none or cannot be read.
// Nothing else is opened: a pipe read here would be gone for qpdf, or wait
// for a writer that never comes, and opening one may let its writer go on
// to find no reader. id, when given, is set to the file's device and inode.
std::optional<std::string> file_text(const std::string &path, FileId *id = nullptr) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  bool read_whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (read_whole) {
    char block[8192];
    ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      read_whole = got == 0;
      break;
    }
    text.append(block, static_cast<size_t>(got));
  }
  ::close(fd);
  if (!read_whole)
    return std::nullopt;
  if (id)
    *id = {st.st_dev, st.st_ino};
  return text;
}

// qpdf acts on a few options, given first, by printing and ending the whole
// process; in a job they would end the interpreter, so they are refused. An
// argument file given first is checked by its first line, which qpdf reads as
// the first argument (argument files that can be read only once are copies
// by then: see keep_argument_files).
bool ends_process(std::string arg) {
  if (arg.size() > 1 && arg[0] == '@') {
    std::optional<std::string> text = file_text(arg.substr(1));
    if (!text)
      return false;
    arg = text->substr(0, text->find('\n'));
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

// All that a pipe or a device gives until its end, read without the
// interpreter's lock (a pipe waits for its writer, and a signal's Python
// handler may end the wait by raising); nothing when it cannot be opened, as
// qpdf then takes its name for a plain argument.
std::optional<std::string> stream_text(const std::string &path) {
  nb::gil_scoped_release unlocked;
  auto interrupted = [] {
    if (errno != EINTR)
      return false;
    nb::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() < 0)
      throw nb::python_error();
    return true;
  };
  int fd;
  do
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && interrupted());
  if (fd < 0)
    return std::nullopt;
  std::string text;
  try {
    for (;;) {
      char block[8192];
      ssize_t got = ::read(fd, block, sizeof block);
      if (got < 0 && interrupted())
        continue;
      if (got < 0)
        throw std::runtime_error("cannot read the argument file " + path);
      if (got == 0)
        break;
      text.append(block, static_cast<size_t>(got));
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return text;
}

// An argument file that can be read only once (standard input, as "@-", or
// a pipe): its text, read here, is kept in a private file that qpdf reads in
// its place, so that what is checked here is what qpdf reads.
class KeptArguments {
 public:
  explicit KeptArguments(const std::string &text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexopdf-args-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      throw std::runtime_error("cannot keep the arguments read from a pipe or standard input");
    path_ = pattern;
    FILE *file = ::fdopen(fd, "wb");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file ? std::fclose(file) != 0 : ::close(fd) != 0)
      written = false;
    if (!written)
      throw std::runtime_error("cannot keep the arguments read from a pipe or standard input");
  }
  ~KeptArguments() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  KeptArguments(const KeptArguments &) = delete;
  KeptArguments &operator=(const KeptArguments &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Gives qpdf, for each argument file that can be read only once, a kept
// copy of its text. A regular file is read as it stands; a folder is left to
// qpdf, which fails on it.
void keep_argument_files(std::vector<std::string> &args,
                         std::vector<std::unique_ptr<KeptArguments>> &kept) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() < 2 || args[i][0] != '@')
      continue;
    std::string name = args[i].substr(1);
    std::optional<std::string> text;
    if (name == "-") {
      nb::gil_scoped_release unlocked;
      text.emplace(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
      std::cin.clear();
    } else {
      struct stat st {};
      if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        continue;
      text = stream_text(name);
    }
    if (!text)
      continue;
    kept.push_back(std::make_unique<KeptArguments>(*text));
    args[i] = "@" + kept.back()->path();
  }
}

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

// The most job JSON files one description may nest, each naming the next
// with "jobJsonFile": qpdf reads them by recursion, with about 1.7 KiB of
// stack a file, so that a file that leads back to itself, or a chain long
// enough, ends the process. A thread's stack of 64 KiB holds some 20.
constexpr size_t most_nested_job_files = 16;

// The job JSON file that a description in qpdf's JSON names with
// "jobJsonFile", if it names one; a text that is not such a description
// names none (qpdf fails on it).
std::optional<std::string> inner_job_file(const std::string &text) {
  try {
    JSON json = JSON::parse(text);
    std::string name;
    if (json.isDictionary() && json.getDictItem("jobJsonFile").getString(name))
      return name;
  } catch (const std::exception &) {
  }
  return std::nullopt;
}

// The texts of the job JSON files that qpdf reads one inside the other,
// from the one named first, as far as they are regular files (qpdf reads a
// pipe once: a loop through one waits for a writer rather than recursing).
// Refused before qpdf reads them: a file that leads back to itself, and a
// chain deeper than qpdf can read.
std::vector<std::string> nested_job_files(std::string name) {
  std::vector<std::string> texts;
  std::vector<FileId> read;
  for (;;) {
    FileId id;
    std::optional<std::string> text = file_text(name, &id);
    if (!text)
      break;
    if (std::find(read.begin(), read.end(), id) != read.end())
      throw QPDFUsage("job JSON file " + name +
                      " leads back to itself through jobJsonFile: qpdf would read it without end");
    if (texts.size() == most_nested_job_files)
      throw QPDFUsage("job JSON files nest more than " + std::to_string(most_nested_job_files) +
                      " deep through jobJsonFile, deeper than qpdf can read them");
    read.push_back(id);
    texts.push_back(std::move(*text));
    std::optional<std::string> inner = inner_job_file(texts.back());
    if (!inner)
      break;
    name = std::move(*inner);
  }
  return texts;
}

// The files a job description in qpdf's JSON names for writing (its job
// JSON files are read apart). With "replaceInput" qpdf writes a new file and
// renames it over the input, which the documents reading the old one still
// read whole; with "splitPages" the output file is a pattern for the pages'
// names, never written itself.
void add_json_outputs(const std::string &text, std::vector<std::string> &outputs) {
  JSON json = JSON::parse(text);
  if (!json.isDictionary())
    return;
  std::string output;
  if (json.getDictItem("replaceInput").isNull() && json.getDictItem("splitPages").isNull() &&
      json.getDictItem("outputFile").getString(output))
    outputs.push_back(output);
  if (json.getDictItem("linearizePass1").getString(output))
    outputs.push_back(output);
}

// The arguments as qpdf reads them (after args[0], the program): each
// argument file (@name) gives its lines in its place, taken as they stand
// (an @ line inside it is not read again), and one that cannot be opened is
// a plain argument, as qpdf takes it. Not whole when an argument file could
// not be read here (a folder, on which qpdf fails).
struct Arguments {
  std::vector<std::string> words;
  bool whole = true;
};

Arguments expanded_arguments(const std::vector<std::string> &args) {
  Arguments out;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() < 2 || args[i][0] != '@') {
      out.words.push_back(args[i]);
      continue;
    }
    std::string name = args[i].substr(1);
    std::optional<std::string> text = file_text(name);
    if (!text) {
      if (name != "-" && ::access(name.c_str(), R_OK) != 0)
        out.words.push_back(args[i]);
      else
        out.whole = false;
      continue;
    }
    for (size_t at = 0; at < text->size();) {
      size_t end = std::min(text->find('\n', at), text->size());
      std::string line = text->substr(at, end - at);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      out.words.push_back(line);
      at = end + 1;
    }
  }
  return out;
}

// The job JSON file an argument names (--job-json-file=name, or with one
// dash), if it names one.
std::optional<std::string> job_file_option(const std::string &word) {
  for (const char *option : {"--job-json-file=", "-job-json-file="})
    if (word.rfind(option, 0) == 0)
      return word.substr(std::char_traits<char>::length(option));
  return std::nullopt;
}

// The files the command-line arguments name for writing: the output, which
// is the second plain argument or the first after --empty, and none with
// --replace-input or --split-pages (a pattern for the pages' names); the
// file of --linearize-pass1. The plain arguments of an option group
// (--pages ... --, --encrypt ... --, and the like) name other files, or
// passwords. The job JSON files of --job-json-file are read apart.
void add_argument_outputs(const Arguments &arguments, std::vector<std::string> &outputs) {
  static const char *const groups[] = {"pages",          "overlay",        "underlay",
                                       "encrypt",        "add-attachment", "copy-attachments-from",
                                       "set-page-labels"};
  if (!arguments.whole)
    return;
  const std::vector<std::string> &words = arguments.words;
  std::vector<std::string> plain;
  bool empty = false, replace = false, split = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      plain.push_back(word);
      continue;
    }
    std::string option = word.substr(word[1] == '-' ? 2 : 1);
    std::string value;
    if (size_t equals = option.find('='); equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    if (std::find(std::begin(groups), std::end(groups), option) != std::end(groups)) {
      while (i + 1 < words.size() && words[i + 1] != "--")
        ++i;
      ++i;
    } else if (option == "empty") {
      empty = true;
    } else if (option == "replace-input") {
      replace = true;
    } else if (option == "split-pages") {
      split = true;
    } else if (option == "linearize-pass1") {
      outputs.push_back(value);
    }
  }
  size_t at = empty ? 0 : 1;
  if (!replace && !split && plain.size() > at)
    outputs.push_back(plain[at]);
}

// Notes the outputs a job's description names, once qpdf has taken it; one
// that these readings cannot follow names none.
template <class F>
void note_outputs(Job &job, F &&add) {
  try {
    add(job.outputs);
  } catch (const std::exception &) {
    job.outputs.clear();
  }
}

void from_json(Job *self, const std::string &json) {
  std::vector<std::string> texts{json};
  if (std::optional<std::string> inner = inner_job_file(json))
    for (std::string &text : nested_job_files(*inner))
      texts.push_back(std::move(text));
  construct(self, [&](Job &job) {
    job.initializeFromJson(json, false);
    note_outputs(job, [&](std::vector<std::string> &outputs) {
      for (const std::string &text : texts)
        add_json_outputs(text, outputs);
    });
  });
}

// Fails, before qpdf opens its output, a write into a file the document
// reads: qpdf would empty it first.
void require_output_not_read(const Job &job, QPDF &pdf) {
  for (const std::string &output : job.outputs)
    require_not_read_from(pdf, output);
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
            std::string first = args.size() > 1 ? args[1] : std::string();
            std::vector<std::unique_ptr<KeptArguments>> kept;
            keep_argument_files(args, kept);
            if (args.size() > 1 && ends_process(args[1]))
              throw QPDFUsage(first + " is not available in a job: qpdf would end the program");
            Arguments arguments = expanded_arguments(args);
            std::vector<std::string> job_texts;
            for (const std::string &word : arguments.words)
              if (std::optional<std::string> name = job_file_option(word))
                for (std::string &text : nested_job_files(*name))
                  job_texts.push_back(std::move(text));
            construct(self, [&](Job &job) {
              for (const std::string &a : args) {
                job.argument_texts.emplace_back(a.begin(), a.end());
                job.argument_texts.back().push_back('\0');
              }
              for (auto &text : job.argument_texts)
                job.argument_pointers.push_back(text.data());
              job.argument_pointers.push_back(nullptr);
              job.initializeFromArgv(job.argument_pointers.data(), nullptr);
              note_outputs(job, [&](std::vector<std::string> &outputs) {
                add_argument_outputs(arguments, outputs);
                for (const std::string &text : job_texts)
                  add_json_outputs(text, outputs);
              });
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
               std::shared_ptr<QpdfEntry> entry = require_qpdf_entry(pdf.get());
               entry->suppress_warnings = !prints;
               // Opened at once: the name may later lead elsewhere.
               entry->read_file = ::open(pdf->getFilename().c_str(), O_PATH | O_CLOEXEC);
               // The job's options ran qpdf's helpers over the document.
               note_copies_below(pdf.get());
               return pdf;
             });
           })
      .def(
          "write_pdf",
          [](Job &job, QPDF &pdf) {
            OwnerGuard guard(Nested::own_owners_only, pdf);
            // qpdf writes straight into the output file.
            require_writable_without_input(pdf);
            check_written_depth(pdf);
            // The job walks the page tree as a save does.
            require_page_tree_to_write(pdf);
            // The job may linearize (its options are qpdf's to read).
            require_own_objects(pdf);
            require_output_not_read(job, pdf);
            // The job's options may linearize, which runs each filter more
            // than once; other writes run it once, which always agrees.
            FilterRuns filter_runs;
            write_watching_input(pdf, [&] { job.writeQPDF(pdf); });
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
