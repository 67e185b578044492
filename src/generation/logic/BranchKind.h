#pragma once

// The kinds of run and of branch, and the facts of each branch kind in one table: the code
// list it matches, the files it writes and the captions of its passes.

#include <QString>
#include <array>

namespace siops {

enum class RunKind { Anual, Bimestral };
enum class BranchKind { Receita, Despesa, SubFuncao };

struct BranchFacts {
    BranchKind kind;
    // The SIOPS code list the branch matches, in the auxiliary-tables folder.
    QString codeListFile;
    // The intermediate dataset file without its extension; the bimonthly run adds "_BIM".
    QString intermediateFile;
    // The caption of a pass before the pass's year, in the annual and in the bimonthly run.
    QString annualCaption;
    QString bimonthlyCaption;
    // The collector import file: the text before the municipality code and the text after
    // the file-version code.
    QString importPrefix;
    QString importSuffix;
    // Whether the import file writes the codes in their dotted form (the sub-function codes
    // go as they are).
    bool dottedCodes;
};

// The three kinds in the order of BranchKind, which is the order of a run.
const std::array<BranchFacts, 3>& branchKinds();
const BranchFacts& branchFacts(BranchKind kind);

} // namespace siops
