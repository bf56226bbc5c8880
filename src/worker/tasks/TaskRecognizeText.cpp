#include "worker/tasks/TaskRecognizeText.h"

#include "capture/PictureBounds.h"
#include "languages/Languages.h"
#include "services/ServicesFactory.h"

namespace windows::tasks {
namespace {

// The picture's own header against the pixel cap, before a byte of it is sent.
capture::PictureCheck CheckPicture(const std::string& picture, const std::wstring& format) {
    if (format == services::kPngFormat) {
        int width = 0;
        int height = 0;
        return capture::CheckPng(picture.data(), picture.size(), width, height);
    }
    if (format != services::kBmpFormat || picture.size() < sizeof(BITMAPFILEHEADER) ||
        picture.compare(0, 2, "BM") != 0) {
        return capture::PictureCheck::Malformed;
    }
    capture::DibLayout layout;
    return capture::CheckDib(picture.data() + sizeof(BITMAPFILEHEADER), picture.size() - sizeof(BITMAPFILEHEADER),
                             layout);
}

} // namespace

services::ResultCode TaskRecognizeText::Recognize() {
    const worker::Request& request = reply_.request;
    services::ITranslateService* reader = services::GetServicesFactory().FindService(request.recognizerId);
    if (reader == nullptr || !reader->HasCapability(services::CapabilityRecognizeText)) {
        // Told as the current service tells a capability it lacks; no service reads pictures.
        if (const services::ITranslateService* current = services::GetServicesFactory().CurrentService()) {
            reply_.record.translation =
                std::wstring(services::kInfoMarker) + current->GetErrorText(services::ResultCode::NoCapability);
        }
        return services::ResultCode::NoCapability;
    }
    services::ResultCode code = services::ResultCode::EmptyText;
    services::RecognizeData data;
    if (request.picture != nullptr) {
        switch (CheckPicture(*request.picture, request.pictureFormat)) {
        case capture::PictureCheck::Ok:
            data.picture = *request.picture;
            data.format = request.pictureFormat;
            // The source language when the user chose one, else the automatic pair the asker has.
            if (languages::IsRealLanguage(reply_.record.sourceLang)) {
                data.firstLanguage = reply_.record.sourceLang;
            } else {
                data.firstLanguage = request.pairFirst;
                data.secondLanguage = request.pairSecond;
            }
            code = reader->RecognizeText(&data);
            break;
        case capture::PictureCheck::TooLarge:
            code = services::ResultCode::PictureTooLarge;
            break;
        case capture::PictureCheck::Malformed:
            break;
        }
    }
    if (code != services::ResultCode::Success) {
        reply_.record.translation = std::wstring(services::kInfoMarker) + reader->GetErrorText(code);
        return code;
    }
    reply_.record.text = Trimmed(data.text);
    reply_.missingPacks = data.missing;
    reply_.unreadLanguage = data.unread;
    return code;
}

void TaskRecognizeText::Execute() {
    reply_.code = Recognize();
    // The reply goes back without the pixels: the asker keeps them if it wants them.
    reply_.request.picture.reset();
    reply_.recognized = reply_.code == services::ResultCode::Success;
    reply_.worked = true;
    if (reply_.recognized && reply_.request.translateRead) {
        static_cast<void>(TranslateAndReport());
    }
    PostReply();
}

} // namespace windows::tasks
