#pragma once
// Pictures, open to anyone: the site's profile pictures and the community
// chat service's avatars under "/chat-cdn" (tests point the sidebar's picture
// host at "<fake>/chat-cdn").
//   GET /api/image/user/{id}                 fixture "avatars/user-{id}.png"
//   GET /chat-cdn/avatars/{id}/{hash}.png    fixture "avatars/{id}/{hash}.png"
//   GET /chat-cdn/embed/avatars/{n}.png      n 0-4: the chat service's default
//                                            pictures, committed beside the
//                                            fixtures ("pictures/embed_avatars")
//   GET /api/img/{kind}/{id}                 the wiki's item pictures, fixture
//                                            "img/{kind}/{id}.png"
//   GET /vi/{id}/hqdefault.jpg               video stills, fixture "video/{id}.jpg"
// Everything else, and names other than A-Z a-z 0-9 "_" "-", is 404.
#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

void add_picture_routes(FakeService& service);

}  // namespace vardant::fake
