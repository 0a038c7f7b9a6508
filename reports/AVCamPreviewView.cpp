#include "reports/AVCamPreviewView.h"

AVCamPreviewView::AVCamPreviewView(const kit::Rect& frame) : kit::CapturePreviewView(frame) {}
AVCamPreviewView::~AVCamPreviewView() = default;
