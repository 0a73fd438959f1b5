#include "record.h"

#include <utility>

#include <cstddef>

#include "exceptions.h"
#include "plan.h"
#include "point_header.h"

RecordKind RecordProcessor::Process(std::string_view record, std::string &out, std::string &error,
                                    RecordResult *result) {
    const PointLayout &layout = *layout_;
    if (result) {
        // Field by field: the whole struct at once is a string store whose
        // start-up costs more than the rest of this function's own work.
        // Input counts only when Read.
        result->Chosen = 0;
        result->Read = false;
        result->Texts = PointTexts{};
    }
    SplitPointRecord(layout, record, record_);
    switch (record_.Kind()) {
    case PointRecordKind::Blank:
    case PointRecordKind::Comment:
        AssemblePassThrough(record_, out);
        return RecordKind::PassedThrough;
    case PointRecordKind::Point: break;
    case PointRecordKind::TooFewFields:
    case PointRecordKind::AnglesInParts:
    case PointRecordKind::BadCsv:
    case PointRecordKind::TooManyFields:
        // The record's own messages quote user text already.
        error = ErrorBoxText(record_.Message());
        AssembleFailedPoint(layout, record_, ExtraCount(), error, out);
        return RecordKind::Failed;
    }

    const std::size_t start = out.size();
    // A 2D point is shifted at height 0 (its height is not written).
    const PointTexts texts{record_.Latitude(), record_.Longitude(),
                           layout.Columns.TwoD() ? "0" : record_.Height()};
    if (result) result->Texts = texts;
    try {
        const TGeodeticPoint point = ReadPoint(texts, rules_.Format);
        if (result) {
            result->Input = point;
            result->Read = true;
        }
        const TGeodeticPoint shifted = worker_->Apply(point);
        const std::size_t chosen = worker_->Chosen();
        if (layout.Syntax == PointSyntax::Blanks && !layout.InPlace)
            AppendFirst(point, shifted, chosen, out);
        else
            AppendInPlace(point, shifted, chosen, out);
        ++shifted_[chosen];
        if (const std::size_t passed = worker_->PassedOver(); passed < passedOver_.size()) {
            ++passedOver_[passed];
        }
        if (result) result->Chosen = chosen;
    } catch (const Exception &e) {
        // A record fails whole: no result of it stays in the output.
        out.resize(start);
        // Shortened and escaped: the text goes to a terminal and a log.
        error = ErrorBoxText(MessageForLog(e));
        AssembleFailedPoint(layout, record_, ExtraCount(), error, out);
        return RecordKind::Failed;
    }
    return RecordKind::Good;
}

std::size_t RecordProcessor::ExtraCount() const {
    return std::size_t{rules_.Compare} + std::size_t{rules_.ShowOp};
}

void RecordProcessor::AppendDistance(const TGeodeticPoint &point, const TGeodeticPoint &shifted,
                                     std::size_t chosen, std::string &out) {
    const RecordRules::Candidate &candidate = rules_.Candidates[chosen];
    if (!candidate.CompareOn) {
        out += '-';  // no translation to compare with
        return;
    }
    const TGeodeticPoint exact = worker_->ApplyExact(point);
    writer_.AppendDistance(CartesianDistance(*candidate.CompareOn, shifted, exact), out);
}

void RecordProcessor::AppendFirst(const TGeodeticPoint &point, const TGeodeticPoint &shifted,
                                  std::size_t chosen, std::string &out) {
    // What AssemblePoint puts together for this layout, written straight
    // into the output: the most common layout, and the fastest.
    const bool twoD = layout_->Columns.TwoD();
    writer_.AppendResults(shifted, twoD || rules_.KeepHeight, out);
    if (rules_.KeepHeight && !twoD) {
        out += '\t';
        out += record_.Height();
    }
    if (rules_.Compare) {
        out += '\t';
        AppendDistance(point, shifted, chosen, out);
    }
    if (rules_.ShowOp) {
        out += '\t';
        out += rules_.Candidates[chosen].Label;
    }
    if (const std::string_view rest = record_.Rest(); !rest.empty()) {
        out += '\t';
        out += rest;
    }
}

void RecordProcessor::AppendInPlace(const TGeodeticPoint &point, const TGeodeticPoint &shifted,
                                    std::size_t chosen, std::string &out) {
    // The texts are written aside, then put in place of the fields.
    results_.clear();
    writer_.AppendLatitude(shifted.Phi, results_);
    const std::size_t latitudeEnd = results_.size();
    writer_.AppendLongitude(shifted.Lam, results_);
    const std::size_t longitudeEnd = results_.size();
    const bool twoD = layout_->Columns.TwoD();
    if (!twoD && !rules_.KeepHeight) writer_.AppendHeight(shifted.Height, results_);
    const std::string_view texts = results_;
    std::string_view results[] = {texts.substr(0, latitudeEnd),
                                  texts.substr(latitudeEnd, longitudeEnd - latitudeEnd),
                                  texts.substr(longitudeEnd)};
    if (rules_.KeepHeight) results[2] = record_.Height();
    // The first coordinate field takes the output CRS's first axis: the
    // easting of a projected CRS whose axes are easting, northing.
    if (rules_.Format.OutSwapped) std::swap(results[0], results[1]);
    std::string_view extras[2];
    std::size_t count = 0;
    if (rules_.Compare) {
        distance_.clear();
        AppendDistance(point, shifted, chosen, distance_);
        extras[count++] = distance_;
    }
    if (rules_.ShowOp) extras[count++] = rules_.Candidates[chosen].Label;
    AssemblePoint(*layout_, record_, std::span(results, twoD ? 2 : 3), std::span(extras, count),
                  out);
}

void RecordProcessor::AppendHeader(std::string_view header, std::string &out) const {
    std::string_view names[2];
    std::size_t count = 0;
    if (rules_.Compare) names[count++] = RecordRules::kDistanceName;
    if (rules_.ShowOp) names[count++] = RecordRules::kOperationName;
    AssembleHeader(*layout_, header, std::span(names, count), out);
}

void RecordProcessor::AppendUnread(std::string_view error, std::string &out) const {
    AssembleUnreadRecord(*layout_, ExtraCount(), error, out);
}

RecordRules TranslationRules(const ShiftParameters &params, const PointFormat &format,
                             ShiftMethod method, bool compare) {
    OperationPlan plan;
    plan.Steps.push_back(TranslationStep{params.A, params.B, params.Shift});
    RecordRules rules;
    rules.Format = format;
    rules.Op = BuildOperation(plan, method);
    rules.Compare = compare;
    rules.Candidates[0].CompareOn = params.B;
    return rules;
}
