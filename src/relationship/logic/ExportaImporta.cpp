/*
 * Writes a relationship page's codes to an XML data packet and reads them back. Export copies only
 * related rows, as CONTA_SIOPS and CODIGO pairs. Import either overwrites revenue accounts found
 * by exact code, or hands each code to an AccountPrefixWalk that fills the unrelated accounts
 * under it. The packet dataset is shared scratch space: it is closed and rebuilt on each export
 * and reloaded on each import.
 */
#include "relationship/logic/ExportaImporta.h"

#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "core/dataset/DataSet.h"
#include "relationship/logic/AccountPrefixWalk.h"

#include <QFileInfo>

namespace siops {

namespace {

constexpr const char* fileCodeField = "CODIGO";

// On import, file rows whose code text is empty are skipped, so they never clear a code already on
// the page.
bool hasCode(const Value& code)
{
    return !code.toString().empty();
}

// A revenue account is found by its exact code; the file's later row for the same code wins.
void overwriteRevenueCodes(DataSet& page, DataSet& packet)
{
    // Field positions are looked up once and each row is read by index; a file missing either
    // field fails here, before any page row changes.
    const int code = packet.fieldIndex(contaSiopsField);
    const int account = packet.fieldIndex(fileCodeField);
    const ControlsDisabler display(page);
    for (packet.first(); !packet.eof(); packet.next()) {
        if (!hasCode(packet.value(code)) || !page.locate("CODRE", Value(packet.value(account).toString())))
            continue;
        page.edit();
        page.setString(contaSiopsField, packet.value(code).toString());
        page.post();
    }
}

// A file row reaches every category under its code and fills only those still unrelated.
void fillExpenseCodes(DataSet& page, DataSet& packet)
{
    const int code = packet.fieldIndex(contaSiopsField);
    const int account = packet.fieldIndex(fileCodeField);
    // The walk orders the page by account code while it lives and gives the shown order back when
    // it goes out of scope at the end of this function.
    AccountPrefixWalk walk(page, RelacionarTipo::Despesa);
    for (packet.first(); !packet.eof(); packet.next())
        if (hasCode(packet.value(code)))
            walk.fillUnrelated(packet.value(account).toString(), packet.value(code).toString());
}

} // namespace

QString exportFileName(const QString& chosen)
{
    // The test is a case-insensitive search of the file name, not of its suffix: "rel" becomes
    // "rel.xml", while "rel.XML" and "a.xml.bak" stay as chosen.
    return QFileInfo(chosen).fileName().contains(QStringLiteral(".XML"), Qt::CaseInsensitive)
        ? chosen
        : chosen + QStringLiteral(".xml");
}

void exportRelationships(DataSet& page, RelacionarTipo tipo, DataSet& packet, const QString& file)
{
    packet.close();
    packet.setFields({FieldDef::string(contaSiopsField, 30), FieldDef::string(fileCodeField, 30)});
    packet.createDataSet();
    // The empty packet is written first, so the file holds the field definitions before any row is
    // copied; the second save writes the rows.
    saveToFile(packet, file);
    const std::string& codeField = relacionarKind(tipo).codeField;
    const ControlsDisabler display(page);
    for (page.first(); !page.eof(); page.next()) {
        if (isUnrelated(page))
            continue;
        packet.append();
        packet.setValue(contaSiopsField, page.value(contaSiopsField));
        packet.setValue(fileCodeField, page.value(codeField));
        packet.post();
    }
    // The loop left the page's cursor at its end, so it is put back on the first row.
    page.first();
    saveToFile(packet, file);
    showMessage(QStringLiteral("Exportado Com Sucesso!"));
}

void importRelationships(DataSet& page, RelacionarTipo tipo, DataSet& packet, const QString& file,
                         const std::function<void(const std::function<void()>&)>& whileWaiting)
{
    loadFromFile(packet, file);
    if (packet.isEmpty()) {
        showMessage(QStringLiteral("Nenhuma Conta Encontrada para Relacionamento no Arquivo!"));
        return;
    }
    whileWaiting([&] {
        // Only revenue pages are overwritten; deduction and expense pages both take the prefix
        // fill, which keeps codes already related.
        if (tipo == RelacionarTipo::Receita)
            overwriteRevenueCodes(page, packet);
        else
            fillExpenseCodes(page, packet);
        page.first();
    });
    showMessage(QStringLiteral("Arquivo Importado Com Sucesso!"));
}

} // namespace siops
