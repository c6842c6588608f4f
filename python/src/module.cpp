// The engine's side of the davova package: plain functions on str and bytes
// that the Python code in davova/ wraps in its public API. Every call that
// reads or locks a document releases the interpreter lock while the engine
// works, so threads lock files in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/document_facts.h"
#include "app/failure_reason.h"
#include "app/output_clash.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"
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

py::object OrNone(bool known, const py::object& value)
{
    return known ? value : py::none();
}

// The facts under the keys of the command line's info record, from
// "protected" on, with the same values; null where the record has null.
// "pdf_version" is the header's version, which the record does not carry.
py::dict InfoDict(const TDocumentFacts& facts)
{
    const TProtectionFacts& protection = facts.Protection;
    const bool known = !protection.Protected || protection.Supported;
    const bool levelKnown = protection.Supported;
    const std::string level = ProtectionLevelName(protection);
    const std::string producer = TextToUtf8(facts.Producer.value_or(u""));
    const std::string code = FailureCode(facts.Failure);
    py::dict info;
    info["protected"] = protection.Protected;
    info["level"] = OrNone(!level.empty(), py::str(level));
    info["revision"] = OrNone(levelKnown, py::int_(protection.Revision));
    info["cipher"] = OrNone(levelKnown, py::str(ProtectionCipher(protection)));
    info["key_length"] = OrNone(levelKnown, py::int_(protection.KeyLength));
    info["allowed"] = OrNone(known, py::cast(UserAllowedSwitches(protection)));
    info["metadata_encrypted"] =
        OrNone(known, py::bool_(protection.Protected && protection.MetadataEncrypted));
    info["opened"] = facts.Opened;
    info["signed"] = OrNone(facts.Opened, py::bool_(facts.Signed.value_or(false)));
    info["pages"] = OrNone(facts.Opened, py::int_(facts.Pages.value_or(0)));
    info["producer"] = OrNone(!producer.empty(), py::str(producer));
    info["code"] = facts.Code;
    info["reason_code"] = OrNone(!code.empty(), py::str(code));
    info["reason"] = OrNone(!facts.Reason.empty(), py::str(facts.Reason));
    info["pdf_version"] =
        OrNone(facts.HeaderVersion.has_value(), py::str(facts.HeaderVersion.value_or("")));
    return info;
}

std::unique_ptr<TPDFEngine> NewEngine()
{
    return std::make_unique<DErezaZOZ>();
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

py::dict FileInfoCall(const std::u16string& path, const std::u16string& password)
{
    TDocumentFacts facts;
    {
        py::gil_scoped_release unlocked;
        facts = GatherDocumentFacts(path, password, NewEngine);
    }
    return InfoDict(facts);
}

py::dict BytesInfoCall(const py::bytes& data, const std::u16string& password)
{
    std::string input = data;
    TDocumentFacts facts;
    {
        py::gil_scoped_release unlocked;
        facts = GatherDocumentFactsFromBytes(input, u"the document", password, NewEngine);
    }
    return InfoDict(facts);
}

// The central clash check of a distributed run, fed while its inputs are
// walked: every source first, then each output in the same order. It holds
// the sources' texts, to name the file an output clashes with. Every source
// counts as locked: a clash is refused even when the other source would be
// refused too.
class TClashCheck
{
public:
    void AddSource(const std::u16string& source)
    {
        FIndex.AddSource(source, static_cast<int>(FSources.size()));
        FSources.push_back(source);
    }

    // Why the next entry's output must not be written, or None.
    py::object Check(const std::u16string& source, const std::u16string& output)
    {
        if (FChecked >= FSources.size() || FSources[FChecked] != source)
            throw std::logic_error("outputs must be checked in the order of their sources");
        const TOutputClash clash = FIndex.CheckOutput(output, static_cast<int>(FChecked), false);
        ++FChecked;
        if (clash.Kind == TClashKind::None)
            return py::none();
        return py::cast(
            DescribeClash(clash.Kind, output, FSources.at(static_cast<size_t>(clash.Other))));
    }

private:
    TOutputClashIndex FIndex;
    std::vector<std::u16string> FSources;
    size_t FChecked = 0;
};

py::dict FailureTexts()
{
    py::dict texts;
    for (const TFailureName& name : FailureNames())
        texts[name.Code] = name.Text;
    return texts;
}

} // namespace

PYBIND11_MODULE(_engine, m)
{
    m.doc() = "The davova engine, as the davova package uses it (not a public API).";
    py::class_<LockSettings>(m, "LockSettings")
        .def_readwrite("print", &LockSettings::Print)
        .def_readwrite("copy", &LockSettings::Copy)
        .def_readwrite("change", &LockSettings::Change)
        .def_readwrite("comment", &LockSettings::Comment)
        .def_readwrite("form_fill", &LockSettings::FormFill)
        .def_readwrite("copy_access", &LockSettings::CopyAccess)
        .def_readwrite("assemble", &LockSettings::Assemble)
        .def_readwrite("print_high", &LockSettings::PrintHigh)
        .def_readwrite("level", &LockSettings::Strength);
    py::class_<TLockOneRequest>(m, "Request")
        .def(py::init<>())
        .def_readwrite("user", &TLockOneRequest::User)
        .def_readwrite("owner", &TLockOneRequest::Owner)
        .def_readwrite("settings", &TLockOneRequest::Settings)
        .def_readwrite("allow_signed", &TLockOneRequest::AllowSigned);
    py::class_<TClashCheck>(m, "ClashCheck")
        .def(py::init<>())
        .def("add_source", &TClashCheck::AddSource)
        .def("check", &TClashCheck::Check);
    m.attr("FAILURE_TEXTS") = FailureTexts();
    m.def("lock_file", &LockFileCall);
    m.def("lock_bytes", &LockBytesCall);
    m.def("file_info", &FileInfoCall);
    m.def("bytes_info", &BytesInfoCall);
    m.def("output_path_for", [](const std::u16string& folder, const std::u16string& source) {
        return OutputPathFor(folder, source, DEFAULT_SUFFIX);
    });
}
