// A .wde database file from outside: copied into memory as the conversion
// does, then opened and worked on with record operations the input's tail
// chooses, then copied once more.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "app/inspect/dictionary_file.h"
#include "fuzz_support.h"

namespace {

// Called twice on the same store, before and after the operations. Deleting the copy each time
// leaves the name "copy" free for the second call.
void CopyIntoMemory(lexicard::RecordStore& store, const std::string& path) {
    using namespace lexicard;
    // A refused copy is an accepted outcome, since the file may be damaged; only a copy that
    // succeeded is there to delete.
    if (store.CopyDatabase(DeviceFile, path.c_str(), DeviceMemory, 0, 0, "copy", &kCopyParams) ==
        StoreOk) {
        store.DeleteDatabase(DeviceMemory, "copy");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lexicard;
    using namespace lexicard::fuzz;
    FuzzedDataProvider input(data, size);
    // The operations come from the input's end, the file is what is left.
    struct Operation {
        std::uint8_t kind;
        std::uint16_t record;
        std::uint16_t size;
        std::uint16_t offset;
        std::uint16_t value;
    };
    // Numbers are taken from the input's last bytes. A full run of 24 operations costs 1 + 24 * 8
    // = 193 bytes: one each for kind and record, two each for size, offset and value. When the
    // input runs out, the remaining fields become 0.
    std::vector<Operation> operations(input.ConsumeIntegralInRange<std::size_t>(0, 24));
    for (Operation& op : operations) {
        op.kind = input.ConsumeIntegralInRange<std::uint8_t>(0, 9);
        op.record = input.ConsumeIntegralInRange<std::uint16_t>(0, 40);
        op.size = input.ConsumeIntegralInRange<std::uint16_t>(0, 9000);
        op.offset = input.ConsumeIntegralInRange<std::uint16_t>(0, 9000);
        op.value = input.ConsumeIntegral<std::uint16_t>();
    }
    // This must come after the operations are drawn, because it takes all bytes still unread, from
    // the front.
    Bytes file = input.ConsumeRemainingBytes<std::uint8_t>();
    std::string path = PutFile("in.wde", file.data(), file.size());

    // What the looking commands read of it, and their check.
    DictionaryFile looked;
    if (ReadDictionaryFile(path, looked).done()) {
        CheckDictionary(looked.image);
    }
    RecordStore store;
    store.Initialize();
    CopyIntoMemory(store, path);

    std::uint16_t count = 0;
    std::uint16_t handle = 0;
    // The handle is on the file itself, not on the copy in memory, which is already deleted.
    if (store.OpenDatabase(DeviceFile, path.c_str(), count, handle) != StoreOk) return 0;
    // Longer than any 16-bit size, so no operation can run past it. A read in case 4 overwrites
    // its start, and later writes then carry those bytes.
    Bytes buffer(65536, 0x5A);
    for (const Operation& op : operations) {
        std::uint16_t made = 0;
        std::uint16_t got = 0;
        std::uint8_t* locked = nullptr;
        switch (op.kind) {
            case 0:
                store.NewRecord(handle, made, op.size, op.record);
                break;
            case 1:
                store.DeleteRecord(handle, op.record);
                break;
            case 2:
                store.RemoveRecord(handle, op.record);
                break;
            case 3:
                store.ResizeRecord(handle, op.record, op.size);
                break;
            case 4:
                store.ReadRecord(handle, op.record, buffer.data(), op.offset, op.size);
                break;
            case 5:
                store.WriteRecord(handle, op.record, buffer.data(), op.offset, op.size);
                break;
            case 6:
                store.GetRecordSize(handle, op.record, got);
                store.GetRecordAttributes(handle, op.record, got);
                store.SetRecordAttributes(handle, op.record, op.value);
                break;
            case 7:
                // Write and unlock only under a lock this case took itself.
                if (store.LockRecord(handle, op.record, got, locked) == StoreOk) {
                    store.WriteLockedRecord(handle, op.record, buffer.data(), op.offset, op.size);
                    store.UnlockRecord(handle, op.record, (op.value & 1) != 0);
                }
                break;
            // The lock is left held on purpose of the sequence: later operations, or the close,
            // meet a locked record.
            case 8:
                store.LockRecord(handle, op.record, got, locked);
                break;
            // Kind 9 unlocks whether or not a lock is held. The low bit of the value sets the
            // flag: 5 gives true, 4 false.
            default:
                store.UnlockRecord(handle, op.record, (op.value & 1) != 0);
                break;
        }
    }
    store.CloseDatabase(handle);
    // After the close, so the copy reads the file as the operations left it.
    CopyIntoMemory(store, path);
    return 0;
}
