#pragma once

// "SIOPSQORA.INI", the settings file of the generation windows in the year data folder: what
// the user last filled in, saved by every run that gets past its checks and shown by the next
// opening of either window, so that the annual and the bimonthly window share the entity, the
// output folder and the municipality code.

#include "generation/logic/GenerationRun.h"

#include <QString>

namespace siops {

inline constexpr const char* kSettingsFileName = "SIOPSQORA.INI";

struct SiopsSettings {
    QString empresa; // EMPRESA: the entity code (edEmpresa)
    QString nome;    // NOME: the entity's name (lblNome)
    QString caminho; // CAMINHO: the output folder (edCaminho)
    QString ibge;    // IBGE: the municipality code for SIOPS (edIBGE)
    QString versao;  // VERSAO: the collector version (edVersao), the bimonthly window's own

    // The file in the year data folder.
    static QString path();

    // The keys that the window of the kind shows, from one reading of the file; a missing file
    // or key gives the empty text. The annual window has no collector version: versao stays
    // empty, whatever the file holds.
    static SiopsSettings read(const QString& path, RunKind window);

    // Saves the keys of the window of the kind, each value as given, spaces included. The annual
    // run leaves VERSAO as the bimonthly run last saved it.
    void write(const QString& path, RunKind window) const;
};

} // namespace siops
