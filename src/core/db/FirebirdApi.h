#pragma once

// The connection layer's view of the Firebird client library's own C++ interface. Every
// interface the client hands out is reference-counted or disposable; the owners below give it
// back on every path, and every call goes through `call`, which turns the client's failure into
// the one error type of the system with the client's own formatted text.

#include "core/base/Error.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace siops::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// The client's formatted text of a failed status, as Firebird itself prints it.
QString formatStatus(Firebird::IStatus* status);
// The engine's code of a failed status: the first error code it carries, 0 when none.
std::intptr_t errorCode(Firebird::IStatus* status);

// Whether an engine code says that an attachment that was working is gone: the server was
// stopped or shut the database down, an administrator cut the attachment, or the network
// between them failed. Every later call on that attachment fails the same way.
bool meansLostAttachment(std::intptr_t engineCode);

struct Releaser {
    template <class T>
    void operator()(T* handle) const { handle->release(); }
};
struct Disposer {
    template <class T>
    void operator()(T* handle) const { handle->dispose(); }
};

template <class T>
using Ref = std::unique_ptr<T, Releaser>;
using AttachmentRef = Ref<Firebird::IAttachment>;
using TransactionRef = Ref<Firebird::ITransaction>;
using StatementRef = Ref<Firebird::IStatement>;
using ResultSetRef = Ref<Firebird::IResultSet>;
using MetadataRef = Ref<Firebird::IMessageMetadata>;
using BuilderRef = Ref<Firebird::IMetadataBuilder>;
using BlobRef = Ref<Firebird::IBlob>;
using XpbRef = std::unique_ptr<Firebird::IXpbBuilder, Disposer>;

// A status vector that raises Firebird::FbException on failure, disposed with its owner.
class Status {
public:
    Status() : wrapper_(master()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

// Runs a piece of work against the client library with a fresh status and turns the client's
// exception into siops::Error carrying its formatted text and its code.
template <class Work>
auto call(Work&& work)
{
    try {
        Status status;
        return std::forward<Work>(work)(&status);
    } catch (const Firebird::FbException& failure) {
        throw Error(formatStatus(failure.getStatus()), errorCode(failure.getStatus()));
    }
}

// Gives up ownership after a call that released the interface itself on success (detach,
// commit, rollback, free, close); on failure the owner still holds it and releases it.
template <class T, class D>
void consumed(std::unique_ptr<T, D>& owner)
{
    (void)owner.release();
}

} // namespace siops::fb
