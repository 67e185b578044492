/*
 * Fills the generation dataset for the expense branches, either by category or by sub-function. A
 * pass picks its source dataset and the amount columns it reads and writes from the run kind and,
 * in the annual run, from whether it is the first pass; the bimonthly pass also gets its query
 * text. The source is summed by its key field. Each code of the SIOPS code list that has sums
 * either appends a row or, in the current-exercise pass, updates the row an earlier pass stored.
 */
#include "generation/logic/DespesaBranch.h"

#include "core/Routines.h"
#include "data/Udm.h"
#include "generation/logic/GeracaoDados.h"

#include <QStringList>
#include <unordered_map>

namespace siops {

// Without an entity, a constant 0 fills the first column, so GROUP BY 1,2 groups by the same two
// positions in both forms. The category join is added only in the category view, where the key
// comes out as CATEC.
QString bimonthlyExpenseText(ExpenseView view, bool perEntity)
{
    const bool byCategory = view == ExpenseView::ByCategory;
    const QStringList columns{
        perEntity ? QStringLiteral("D.EMPRESA") : QStringLiteral("CAST('0' AS INTEGER) AS EMPRESA"),
        byCategory ? QStringLiteral("C.CONTA_SIOPS AS CATEC") : QStringLiteral("D.SUBFUNCAO"),
        QStringLiteral("SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL"),
        QStringLiteral("SUM(A.EMPATUAL) AS EMPENHADO"),
        QStringLiteral("SUM(A.LIQATUAL) AS LIQUIDADO"),
        QStringLiteral("SUM(A.PAGOATUAL) AS PAGO"),
    };
    return QStringLiteral("SELECT   ") + columns.join(QStringLiteral(",   ")) +
           QStringLiteral(" from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA") +
           (byCategory ? QStringLiteral(" INNER JOIN TABCATEC AS C ON C.CATEC = A.CATEC") : QString()) +
           QStringLiteral(" WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2");
}

// The key must name the column the source returns, CATEC or SUBFUNCAO as aliased in the query
// above.
std::string expenseKeyField(ExpenseView view)
{
    return view == ExpenseView::ByCategory ? "CATEC" : "SUBFUNCAO";
}

// Read by position against expenseAmountTargets: PREV_ATUAL, EMPENHADO, LIQUIDADO and PAGO go to
// VALOR1 to VALOR4, and DOTACAO goes to VALOR5. The previous-exercise and bimonthly passes share
// the execution list.
const std::vector<std::string>& expenseAmountSources(ExpensePass pass)
{
    static const std::vector<std::string> execution{"PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO"};
    static const std::vector<std::string> budget{"DOTACAO"};
    return pass == ExpensePass::CurrentExercise ? budget : execution;
}

const std::vector<std::string>& expenseAmountTargets(ExpensePass pass)
{
    static const std::vector<std::string> execution{"VALOR1", "VALOR2", "VALOR3", "VALOR4"};
    static const std::vector<std::string> budget{"VALOR5"};
    return pass == ExpensePass::CurrentExercise ? budget : execution;
}

namespace {

// The rows of the generation dataset by their whole CODIGO: the first row of each code, as a
// locate would find it, kept up to date as the pass adds rows.
class StoredCodes {
public:
    explicit StoredCodes(DataSet& generation)
    {
        const int codigo = generation.fieldIndex("CODIGO");
        for (generation.first(); !generation.eof(); generation.next())
            rows_.try_emplace(generation.value(codigo).toString(), generation.bookmark());
    }

    const Bookmark* find(const std::string& code) const
    {
        const auto found = rows_.find(code);
        return found == rows_.end() ? nullptr : &found->second;
    }

    // A row just stored, under the CODIGO it holds (a list code longer than the field is cut).
    void add(const std::string& code, Bookmark row) { rows_.try_emplace(code, row); }

private:
    std::unordered_map<std::string, Bookmark> rows_;
};

// CATEC carries the first nine characters of the code (the whole code when shorter); only the
// intermediate file shows it, the collector file does not.
constexpr std::size_t kCategoryCodeWidth = 9;

// sums must hold at least as many figures as targets, in the same order; each figure is rounded to
// two decimals before it is stored.
void setAmounts(DataSet& generation, const std::vector<std::string>& targets, const std::vector<double>& sums)
{
    for (std::size_t i = 0; i < targets.size(); ++i)
        generation.setFloat(targets[i], ARREDONDA_VALOR(sums[i], 2));
}

void appendRow(ExpenseView view, DataSet& generation, const DataSet& codeList, const std::vector<std::string>& targets,
               const std::vector<double>& sums)
{
    generation.append();
    copyListRow(codeList, generation);
    if (view == ExpenseView::ByCategory)
        generation.setValue("CATEC", Value(codeList.value("CODIGO").toString().substr(0, kCategoryCodeWidth)));
    setAmounts(generation, targets, sums);
    generation.post();
}

// In the annual run the first pass reads the previous exercise and any later pass reads the
// current one; the bimonthly run always reads its own figures.
ExpensePass expensePass(const PassContext& pass)
{
    if (pass.run == RunKind::Bimestral)
        return ExpensePass::Bimonthly;
    return pass.firstAnnualPass() ? ExpensePass::PreviousExercise : ExpensePass::CurrentExercise;
}

SqlDataSet& expenseSource(Tdm& dm, ExpenseView view, ExpensePass pass)
{
    const bool byCategory = view == ExpenseView::ByCategory;
    switch (pass) {
    case ExpensePass::PreviousExercise:
        return byCategory ? dm.cdsDESPESA_ANT : dm.cdsSUB_ANT;
    case ExpensePass::CurrentExercise:
        return byCategory ? dm.cdsDESPESA : dm.cdsSUB;
    case ExpensePass::Bimonthly:
        break;
    }
    return byCategory ? dm.cdsDESPESA_BIM : dm.cdsSUB_BIM;
}

} // namespace

int matchExpenseCodes(ExpenseView view, ExpensePass pass, DataSet& codeList, const SummedSource& sums,
                      DataSet& generation, const std::function<void()>& rowDone)
{
    const bool currentExercise = pass == ExpensePass::CurrentExercise;
    // The sub-function view's previous-exercise and bimonthly passes append every matched code
    // without a lookup; the other passes look for a stored row first.
    const bool looksForStoredRow = view == ExpenseView::ByCategory || currentExercise;
    const std::vector<std::string>& targets = expenseAmountTargets(pass);
    StoredCodes stored(generation);

    int count = 0;
    for (codeList.first(); !codeList.eof(); codeList.next()) {
        const std::string code = codeList.value("CODIGO").toString();
        if (const std::vector<double>* figures = sums.find(code)) {
            const Bookmark* row = looksForStoredRow ? stored.find(code) : nullptr;
            // Example: in an annual category run, the first pass appends code X with VALOR1 to
            // VALOR4, and the second pass finds X and edits its VALOR5. A code found only in the
            // budget is appended with VALOR5 alone. In a category previous-exercise or bimonthly
            // pass, a stored code is skipped and not counted.
            if (!row) {
                appendRow(view, generation, codeList, targets, *figures);
                stored.add(generation.asString("CODIGO"), generation.bookmark());
                ++count;
            } else if (currentExercise) {
                generation.gotoBookmark(*row);
                generation.edit();
                setAmounts(generation, targets, *figures);
                generation.post();
                ++count;
            }
        }
        // Called for every list row, matched or not, so progress moves by the list's length.
        if (rowDone)
            rowDone();
    }
    // The count is the rows appended plus the rows updated.
    return count;
}

void DespesaBranch::runPass(PassContext& pass)
{
    const ExpensePass which = expensePass(pass);
    SqlDataSet& source = expenseSource(*pass.dm, view_, which);
    std::optional<QString> commandText;
    // Only the bimonthly pass replaces the source's query; the annual sources are opened with no
    // new text.
    if (which == ExpensePass::Bimonthly)
        commandText = bimonthlyExpenseText(view_, pass.entity.has_value());
    pass.openSums(source, commandText);
    const SummedSource sums(source, expenseKeyField(view_), expenseAmountSources(which));
    // Added to rowCount, so the count builds up over the run's passes.
    pass.rowCount += matchExpenseCodes(view_, which, *pass.list, sums, *pass.target, [&pass] { pass.rowDone(); });
}

} // namespace siops
