/*
 * Turns an errno value into a Portuguese message for the user. The common file errors get fixed
 * texts, and codes that mean the same to a user share one: EACCES with EPERM, ENOSPC with EDQUOT,
 * and EBUSY with ETXTBSY. Any other code falls back to its number and the system's own text.
 * cannotCreateFileText puts that reason after the path of the file.
 */
#include "core/base/SystemError.h"

#include <cerrno>
#include <cstring>

namespace siops {

QString systemErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Acesso negado.");
    case ENOENT:
        return QStringLiteral("O arquivo ou a pasta não existe.");
    case ENOTDIR:
        return QStringLiteral("Uma parte do caminho não é uma pasta.");
    case EISDIR:
        return QStringLiteral("O nome é de uma pasta.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Não há espaço suficiente no disco.");
    case EROFS:
        return QStringLiteral("O disco só permite leitura.");
    case ENAMETOOLONG:
        return QStringLiteral("O nome do arquivo é longo demais.");
    case ELOOP:
        // The system follows a limited number of links; beyond it, they almost always go round.
        return QStringLiteral("Os atalhos do caminho formam um laço, ou são demais.");
    case EIO:
        return QStringLiteral("Erro de entrada e saída no disco.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("O arquivo está em uso.");
    // Unlisted codes keep the number so they can be looked up, with strerror's text decoded from
    // the local 8-bit encoding.
    default:
        return QStringLiteral("Erro do sistema %1 (%2).")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString cannotCreateFileText(const QString& path, int error)
{
    return QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, systemErrorText(error));
}

} // namespace siops
