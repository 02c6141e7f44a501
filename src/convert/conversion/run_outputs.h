// The files one converted picture is saved as, planned together so that a run writes all of
// them or none.
#pragma once

#include <string>

#include "convert/conversion/conversion_state.h"
#include "convert/files/output_plan.h"

namespace zarbex {

// Where each output goes; an empty path is not written.
struct RunOutputs {
  std::string dump;     // the screen dump, and its catalogue file beside it
  std::string disc;     // a disc that boots into the screen
  std::string preview;  // the preview as a PNG
};

// Adds the state's result to the plan as the outputs ask, with the mode and palette it was made
// with. False, reported through ReportError, when one cannot be made; the plan may then hold
// some of them and is not to be committed.
bool PlanRunOutputs(OutputPlan& plan, const ConversionState& state, const RunOutputs& outputs);

}  // namespace zarbex
