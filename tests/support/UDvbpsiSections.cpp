// One libdvbpsi handle per PID with a decoder of its own that takes every complete section as it is, whatever
// its table id; libdvbpsi does the packet parsing (continuity, pointer fields, stuffing, section lengths).
#include "UDvbpsiSections.h"

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
}

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t PID_COUNT = 8192;
constexpr std::size_t MAX_MESSAGES = 100; ///< a broken stream may complain on every packet: the first ones tell

std::uint16_t PacketPid(const std::uint8_t* packet)
{
    return static_cast<std::uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
}

std::size_t SectionSize(const std::uint8_t* section)
{
    return (std::size_t{section[1] & 0x0Fu} << 8 | section[2]) + 3;
}

} // namespace

struct TDvbpsiSections::TStream
{
    std::uint16_t Pid = 0;
    TDvbpsiGathering Gathering = TDvbpsiGathering::Keep;
    dvbpsi_t* Handle = nullptr;
    std::vector<TDvbpsiSection> Sections;
    std::size_t Count = 0;
    std::vector<std::string> Messages;

    static TStream& Of(dvbpsi_t* handle) { return *static_cast<TStream*>(handle->p_sys); }

    static void Gather(dvbpsi_t* handle, dvbpsi_psi_section_t* section)
    {
        TStream& stream = Of(handle);
        ++stream.Count;
        if (stream.Gathering == TDvbpsiGathering::Keep)
            stream.Sections.push_back({{section->p_data, section->p_data + SectionSize(section->p_data)}, false});
        dvbpsi_DeletePSISections(section); // a gather callback owns the section it is given
    }

    static void Message(dvbpsi_t* handle, dvbpsi_msg_level_t /*level*/, const char* text)
    {
        TStream& stream = Of(handle);
        if (stream.Gathering != TDvbpsiGathering::Keep) return;
        // libdvbpsi reports a section whose CRC fails while it still holds it as the section in progress.
        const dvbpsi_psi_section_t* current = handle->p_decoder ? handle->p_decoder->p_current_section : nullptr;
        if (std::strstr(text, "Bad CRC_32") != nullptr && current && current->p_data) {
            stream.Sections.push_back({{current->p_data, current->p_data + SectionSize(current->p_data)}, true});
            return;
        }
        if (stream.Messages.size() < MAX_MESSAGES) stream.Messages.emplace_back(text);
    }
};

TDvbpsiSections::TDvbpsiSections(std::span<const std::uint16_t> pids, TDvbpsiGathering gathering)
    : m_streamOfPid(PID_COUNT, -1)
{
    for (const std::uint16_t pid : pids) {
        if (pid >= PID_COUNT || m_streamOfPid[pid] >= 0) continue;
        auto stream = std::make_unique<TStream>();
        stream->Pid = pid;
        stream->Gathering = gathering;
        const bool keep = gathering == TDvbpsiGathering::Keep;
        stream->Handle = dvbpsi_new(&TStream::Message, keep ? DVBPSI_MSG_ERROR : DVBPSI_MSG_NONE);
        if (!stream->Handle) throw std::runtime_error("libdvbpsi: no handle");
        stream->Handle->p_sys = stream.get();
        stream->Handle->p_decoder = static_cast<dvbpsi_decoder_t*>(
            dvbpsi_decoder_new(&TStream::Gather, LARGEST_SECTION, true, sizeof(dvbpsi_decoder_t)));
        if (!stream->Handle->p_decoder) {
            dvbpsi_delete(stream->Handle);
            throw std::runtime_error("libdvbpsi: no decoder");
        }
        m_streamOfPid[pid] = static_cast<std::int16_t>(m_streams.size());
        m_streams.push_back(std::move(stream));
    }
}

TDvbpsiSections::~TDvbpsiSections()
{
    for (const auto& stream : m_streams) {
        dvbpsi_decoder_delete(stream->Handle->p_decoder); // with the section in progress, if any
        stream->Handle->p_decoder = nullptr;
        dvbpsi_delete(stream->Handle);
    }
}

void TDvbpsiSections::Push(std::span<const std::uint8_t, PACKET_SIZE> packet)
{
    const std::int16_t index = m_streamOfPid[PacketPid(packet.data())];
    if (index < 0) return;
    // libdvbpsi takes the packet through a pointer to non-const but only reads it.
    dvbpsi_packet_push(m_streams[static_cast<std::size_t>(index)]->Handle, const_cast<std::uint8_t*>(packet.data()));
}

void TDvbpsiSections::PushRecording(std::span<const std::uint8_t> recording)
{
    for (std::size_t at = 0; at + PACKET_SIZE <= recording.size(); at += PACKET_SIZE)
        Push(recording.subspan(at).first<PACKET_SIZE>());
}

const TDvbpsiSections::TStream* TDvbpsiSections::Find(std::uint16_t pid) const
{
    if (pid >= PID_COUNT || m_streamOfPid[pid] < 0) return nullptr;
    return m_streams[static_cast<std::size_t>(m_streamOfPid[pid])].get();
}

const std::vector<TDvbpsiSection>& TDvbpsiSections::Sections(std::uint16_t pid) const
{
    static const std::vector<TDvbpsiSection> none;
    const TStream* stream = Find(pid);
    return stream ? stream->Sections : none;
}

std::size_t TDvbpsiSections::Count(std::uint16_t pid) const
{
    const TStream* stream = Find(pid);
    return stream ? stream->Count : 0;
}

const std::vector<std::string>& TDvbpsiSections::Messages(std::uint16_t pid) const
{
    static const std::vector<std::string> none;
    const TStream* stream = Find(pid);
    return stream ? stream->Messages : none;
}
