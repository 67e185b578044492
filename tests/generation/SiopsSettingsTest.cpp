#include "generation/logic/SiopsSettings.h"

#include "../core/TestFiles.h"
#include "core/base/Error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

class SiopsSettingsFile : public testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("SIOPSQORA.INI"));
};

TEST_F(SiopsSettingsFile, WhatABimonthlyRunSavesBothWindowsShow)
{
    const SiopsSettings saved{QStringLiteral("2"), QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"),
                              QStringLiteral("/dados/SIOPS/"), QStringLiteral("420540"), QStringLiteral("2.1.0")};
    saved.write(path, RunKind::Bimestral);

    EXPECT_EQ(readBytes(path), QByteArray("[SIOPS]\r\nEMPRESA=2\r\nNOME=FUNDO MUNICIPAL DE SA\xDA""DE\r\n"
                                          "CAMINHO=/dados/SIOPS/\r\nIBGE=420540\r\nVERSAO=2.1.0\r\n"));
    const SiopsSettings bimonthly = SiopsSettings::read(path, RunKind::Bimestral);
    EXPECT_EQ(bimonthly.empresa, saved.empresa);
    EXPECT_EQ(bimonthly.nome, saved.nome);
    EXPECT_EQ(bimonthly.caminho, saved.caminho);
    EXPECT_EQ(bimonthly.ibge, saved.ibge);
    EXPECT_EQ(bimonthly.versao, saved.versao);
    // The annual window shows the same, and no collector version.
    const SiopsSettings annual = SiopsSettings::read(path, RunKind::Anual);
    EXPECT_EQ(annual.ibge, saved.ibge);
    EXPECT_EQ(annual.caminho, saved.caminho);
    EXPECT_TRUE(annual.versao.isEmpty());
}

TEST_F(SiopsSettingsFile, AnAnnualRunLeavesTheCollectorVersionAsItWas)
{
    SiopsSettings{{}, {}, {}, QStringLiteral("420540"), QStringLiteral("2.1.0")}.write(path, RunKind::Bimestral);
    SiopsSettings{{}, {}, {}, QStringLiteral("420541"), QStringLiteral("9.9.9")}.write(path, RunKind::Anual);

    const SiopsSettings bimonthly = SiopsSettings::read(path, RunKind::Bimestral);
    EXPECT_EQ(bimonthly.ibge, QStringLiteral("420541"));
    EXPECT_EQ(bimonthly.versao, QStringLiteral("2.1.0"));
}

// The values go into the file as the user typed them; read back, they lose the spaces around
// them, as every reader of a profile file sees them.
TEST_F(SiopsSettingsFile, ValuesAreSavedUntrimmed)
{
    SiopsSettings{QStringLiteral(" 2"), {}, {}, QStringLiteral(" 420540 "), QStringLiteral("v 2.1 ")}
        .write(path, RunKind::Bimestral);

    EXPECT_EQ(readBytes(path), QByteArray("[SIOPS]\r\nEMPRESA= 2\r\nNOME=\r\nCAMINHO=\r\nIBGE= 420540 \r\nVERSAO=v 2.1 \r\n"));
    const SiopsSettings read = SiopsSettings::read(path, RunKind::Bimestral);
    EXPECT_EQ(read.ibge, QStringLiteral("420540"));
    EXPECT_EQ(read.versao, QStringLiteral("v 2.1"));
}

// A value that the file cannot hold refuses the whole save: the settings on disk stay those of
// one moment, never the first keys of a new save beside the rest of an old one.
TEST_F(SiopsSettingsFile, ARefusedValueLeavesTheFileAsItWas)
{
    SiopsSettings{QStringLiteral("1"), {}, QStringLiteral("/dados/"), QStringLiteral("420540"), {}}.write(
        path, RunKind::Anual);
    const QByteArray before = readBytes(path);

    const SiopsSettings refused{QStringLiteral("2"), {}, QStringLiteral("/dados/novo/"), QStringLiteral("4205\u4e2d"),
                                {}};
    EXPECT_THROW(refused.write(path, RunKind::Anual), Error);
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(SiopsSettingsFile, NoFileGivesEmptyTexts)
{
    const SiopsSettings read = SiopsSettings::read(path, RunKind::Bimestral);
    EXPECT_TRUE(read.empresa.isEmpty() && read.nome.isEmpty() && read.caminho.isEmpty() && read.ibge.isEmpty()
                && read.versao.isEmpty());
}

} // namespace
} // namespace siops
