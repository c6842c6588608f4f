// The engine's side of the davova package: plain functions on str and bytes
// that the Python code in davova/ wraps in its public API. Every call
// releases the interpreter lock while the engine works, so threads lock
// files in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "app/output_clash.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"
#include "python/src/lock_one.h"

namespace py = pybind11;

namespace {

py::dict OutcomeDict(const TLockOneOutcome& outcome)
{
    py::dict result;
    result["reason_code"] = outcome.ReasonCode;
    result["reason"] = outcome.Reason;
    result["pages"] = outcome.Pages ? py::object(py::int_(*outcome.Pages)) : py::none();
    return result;
}

py::dict FactsDict(const TDocumentFacts& facts)
{
    py::dict result = OutcomeDict(facts.Open);
    if (facts.Open.Locked()) {
        result["pages"] = facts.Pages;
        result["version"] = facts.Version;
        result["encrypted"] = facts.Encrypted;
        result["signed"] = facts.Signed;
    }
    return result;
}

py::dict LockFileCall(const std::u16string& source, const std::u16string& output,
                      const TLockOneRequest& request)
{
    TLockOneOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = LockFile(source, output, request);
    }
    return OutcomeDict(outcome);
}

py::tuple LockBytesCall(const py::bytes& data, const TLockOneRequest& request)
{
    std::string input = data;
    TLockOneOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = LockBytes(input, request);
    }
    return py::make_tuple(OutcomeDict(outcome), py::bytes(outcome.Data));
}

py::dict FileFactsCall(const std::u16string& path, const std::u16string& password)
{
    TDocumentFacts facts;
    {
        py::gil_scoped_release unlocked;
        facts = FileFacts(path, password);
    }
    return FactsDict(facts);
}

py::dict BytesFactsCall(const py::bytes& data, const std::u16string& password)
{
    std::string input = data;
    TDocumentFacts facts;
    {
        py::gil_scoped_release unlocked;
        facts = BytesFacts(input, password);
    }
    return FactsDict(facts);
}

// For each planned (source, output) pair, why it must not be written (its
// output would replace an earlier pair's output or another pair's source),
// or None. Every source counts as locked: a clash is refused even when the
// other source would be refused too.
py::list OutputClashes(const std::vector<std::pair<std::u16string, std::u16string>>& pairs)
{
    std::vector<TPlannedOutput> planned;
    for (const auto& [source, output] : pairs)
        planned.push_back({source, output, true});
    std::vector<TOutputClash> clashes;
    {
        py::gil_scoped_release unlocked;
        clashes = FindOutputClashes(planned, false);
    }
    py::list reasons;
    for (size_t i = 0; i < clashes.size(); ++i) {
        const TOutputClash& clash = clashes[i];
        if (clash.Kind == TClashKind::None) {
            reasons.append(py::none());
            continue;
        }
        const std::u16string& other = pairs.at(static_cast<size_t>(clash.Other)).first;
        reasons.append(DescribeClash(clash.Kind, pairs[i].second, other));
    }
    return reasons;
}

} // namespace

PYBIND11_MODULE(_engine, m)
{
    m.doc() = "The davova engine, as the davova package uses it (not a public API).";
    py::class_<TLockOneRequest>(m, "Request")
        .def(py::init<>())
        .def_readwrite("user", &TLockOneRequest::User)
        .def_readwrite("owner", &TLockOneRequest::Owner)
        .def_readwrite("level", &TLockOneRequest::Level)
        .def_readwrite("print", &TLockOneRequest::Print)
        .def_readwrite("copy", &TLockOneRequest::Copy)
        .def_readwrite("change", &TLockOneRequest::Change)
        .def_readwrite("comment", &TLockOneRequest::Comment)
        .def_readwrite("form_fill", &TLockOneRequest::FormFill)
        .def_readwrite("copy_access", &TLockOneRequest::CopyAccess)
        .def_readwrite("assemble", &TLockOneRequest::Assemble)
        .def_readwrite("print_high", &TLockOneRequest::PrintHigh)
        .def_readwrite("allow_signed", &TLockOneRequest::AllowSigned);
    m.def("lock_file", &LockFileCall);
    m.def("lock_bytes", &LockBytesCall);
    m.def("file_facts", &FileFactsCall);
    m.def("bytes_facts", &BytesFactsCall);
    m.def("output_clashes", &OutputClashes);
    m.def("output_path_for", [](const std::u16string& folder, const std::u16string& source) {
        return OutputPathFor(folder, source, DEFAULT_SUFFIX);
    });
}
